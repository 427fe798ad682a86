// Lays out the module's documents (`vorufi show --json`, `vorufi diff --json`)
// the way the command prints them: a section with its reader, then each
// field's type, offset, width and value, with the notes the document carries.

function el(tag, props = {}, ...children) {
  const node = Object.assign(document.createElement(tag), props);
  node.append(...children);
  return node;
}

function isText(field) {
  return field.type === 'text';
}

function item(field, v) {
  if (v === null) return 'none';
  if (typeof v === 'string') return isText(field) ? JSON.stringify(v) : v;
  return String(v);
}

export function valueText(field, v = field.value) {
  const shown = Array.isArray(v) ? v.map((x) => item(field, x)).join(' ') : item(field, v);
  return field.stored !== undefined ? `${shown} (stored: ${Array.isArray(field.stored)
    ? field.stored.map((x) => item(field, x)).join(' ') : item(field, field.stored)})` : shown;
}

export function renderSections(path, shown, kindTitle) {
  const box = el('div', { className: 'sections' });
  const version = shown.version === null ? 'none' : shown.version;
  const state = shown.damaged ? `damaged: ${shown.damage.join('; ')}` : 'intact';
  box.append(el('p', { className: 'summary' },
    `${path}: ${kindTitle(shown.kind)}, version ${version}${shown.current === false ? ' (not current)' : shown.current ? ' (current)' : ''}, ${shown.size} bytes, ${state}`));
  for (const cut of shown.cut ?? []) {
    box.append(el('p', { className: 'warning' }, `cut: [${cut.section}] ${cut.reason}`));
  }
  for (const [name, section] of Object.entries(shown.sections ?? {})) {
    box.append(el('h3', { id: `section-${name}` }, `[${name}]  `,
      el('span', { className: 'reader' }, section.reader)));
    const table = el('table', { className: 'fields' });
    for (const [fieldName, f] of Object.entries(section.fields)) {
      const tr = el('tr', { className: f.substitute ? 'substitute' : '' },
        el('td', { className: 'name' }, fieldName),
        el('td', {}, f.type),
        el('td', { className: 'num' }, `@${f.offset}`),
        el('td', { className: 'num' }, String(f.width)),
        el('td', { className: 'value' }, valueText(f),
          f.note ? el('span', { className: 'note' }, `  (${f.note})`) : ''));
      tr.dataset.field = `${name}.${fieldName}`;
      table.append(tr);
    }
    box.append(table);
  }
  return box;
}

function sideText(d, which) {
  const v = d.stored ? d.stored[which] : d[which];
  if (v === null) return '(none)';
  return typeof v === 'string' ? JSON.stringify(v) : String(v);
}

function differenceLines(d) {
  if (d.ranges) {
    return d.ranges.map((r) => {
      const n = Math.max(r.a.length, r.b.length) / 2;
      return `bytes ${r.at}..${r.at + n - 1}: ${r.a || '(none)'} -> ${r.b || '(none)'}`;
    });
  }
  if (d.elements) {
    const lines = d.count ? [`count ${d.count.a} -> ${d.count.b}`] : [];
    for (const e of d.elements) lines.push(`[${e.index}] ${sideText(e, 'a')} -> ${sideText(e, 'b')}`);
    return lines;
  }
  return [`- ${sideText(d, 'a')}`, `+ ${sideText(d, 'b')}`];
}

export function renderDiff(pathA, pathB, d) {
  const lines = [`--- ${pathA}`, `+++ ${pathB}`];
  if (d.version && d.version.a !== d.version.b) lines.push(`version: ${d.version.a} | ${d.version.b}`);
  if (d.size && d.size.a !== d.size.b) lines.push(`size: ${d.size.a} | ${d.size.b}`);
  for (const [section, fields] of Object.entries(d.sections ?? {})) {
    lines.push(`[${section}]`);
    for (const [field, diff] of Object.entries(fields)) {
      differenceLines(diff).forEach((line, i) =>
        lines.push(`  ${(i === 0 ? field : '').padEnd(18)}${line}`));
    }
  }
  lines.push(d.same ? 'same' : `${d.differing_fields} field${d.differing_fields === 1 ? '' : 's'} differ`);
  const pre = el('pre', { className: 'diff' }, lines.join('\n'));
  pre.dataset.same = String(d.same);
  pre.dataset.differingFields = String(d.differing_fields);
  return pre;
}
