// This emscripten's ES module reaches node's require and __dirname, which
// an ES module lacks: web/vorufi.mjs hands them in under node.
if (typeof process == 'object' && typeof process.versions == 'object' &&
    typeof process.versions.node == 'string') {
  var require = Module['nodeRequire'];
  var __dirname = Module['nodeDirname'];
}
