// The runtime's text mode, as the POSIX build provides it over any file.
#include <gtest/gtest.h>

#include "platform/file.h"
#include "support/test_support.h"

namespace {

using vorufi::platform::MemoryFile;
using vorufi::platform::TextModeFile;
using Bytes = std::vector<uint8_t>;

struct Text {
    Bytes image;
    TextModeFile file{std::make_unique<MemoryFile>(image)};
    Bytes read(size_t n) {
        Bytes out(n, 0xEE);
        out.resize(file.read(out.data(), n) + 0);
        return out;
    }
};

TEST(TextMode, EveryLineFeedWrittenIsStoredAsCrLf) {
    Text t;
    const Bytes data = {'a', '\n', '\n', 'b', '\r', 'c', '\n'};
    EXPECT_EQ(t.file.write(data.data(), data.size()), data.size());
    EXPECT_EQ(t.image, (Bytes{'a', '\r', '\n', '\r', '\n', 'b', '\r', 'c', '\r', '\n'}));
}

TEST(TextMode, ReadingDeliversCrLfAsLfAndKeepsLoneCr) {
    struct Case {
        const char *what;
        Bytes stored;
        size_t request;
        Bytes delivered;
    };
    const Case cases[] = {
        {"pairs", {'a', '\r', '\n', 'b', '\r', '\n'}, 10, {'a', '\n', 'b', '\n'}},
        {"lone CR", {'a', '\r', 'b'}, 10, {'a', '\r', 'b'}},
        {"CR at the end of the file", {'a', '\r'}, 10, {'a', '\r'}},
        {"CR LF across the end of a request", {'a', '\r', '\n', 'b'}, 2, {'a', '\n'}},
        {"LF alone", {'\n', 'x'}, 10, {'\n', 'x'}},
        {"CR CR LF", {'\r', '\r', '\n'}, 10, {'\r', '\n'}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Text t;
        t.image = c.stored;
        EXPECT_EQ(t.read(c.request), c.delivered);
    }
}

TEST(TextMode, ConsecutiveReadsContinueWhereTheLastStopped) {
    Text t;
    t.image = {'a', '\r', '\n', 'b', 'c'};
    EXPECT_EQ(t.read(2), (Bytes{'a', '\n'}));
    EXPECT_EQ(t.read(2), (Bytes{'b', 'c'}));
    EXPECT_EQ(t.read(2), Bytes{});
}

TEST(TextMode, CtrlZEndsTheDataUntilTheNextSeek) {
    Text t;
    t.image = {'a', 0x1A, 'b', 'c'};
    EXPECT_EQ(t.read(4), Bytes{'a'});
    EXPECT_EQ(t.read(4), Bytes{});
    ASSERT_TRUE(t.file.seek(2));
    EXPECT_EQ(t.read(4), (Bytes{'b', 'c'}));
}

// The request that meets a Ctrl-Z is taken whole, up to the end of the
// file; a write after it lands there, whatever was asked later.
TEST(TextMode, TheRequestThatMeetsACtrlZIsTakenWhole) {
    struct Case {
        const char *what;
        Bytes stored;
        size_t request;
        Bytes delivered;
        int64_t position;
    };
    const Case cases[] = {
        {"first byte", {0x1A, 'a', 'b', 'c', 'd'}, 3, {}, 3},
        {"inside", {'a', 0x1A, 'b', 'c', 'd'}, 3, {'a'}, 3},
        {"after a pair", {'a', '\r', '\n', 0x1A, 'c', 'd'}, 5, {'a', '\n'}, 5},
        {"request past the end", {'a', 0x1A, 'b'}, 10, {'a'}, 3},
        {"past the internal chunk", [] {
             Bytes b(9000, 'x');
             b[10] = 0x1A;
             return b;
         }(), 8000, Bytes(10, 'x'), 8000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Text t;
        t.image = c.stored;
        EXPECT_EQ(t.read(c.request), c.delivered);
        EXPECT_EQ(t.read(2), Bytes{});
        const uint8_t mark = '#';
        ASSERT_EQ(t.file.write(&mark, 1), 1u);
        EXPECT_EQ(t.image[static_cast<size_t>(c.position)], mark);
    }
}

// A CR that ends a request is judged by the byte after it: an LF is taken
// with it, anything else is left for the next read.
TEST(TextMode, ACrEndingARequestLooksAtTheNextByte) {
    Text t;
    t.image = {'a', '\r', '\n', 'b', '\r', 'c'};
    EXPECT_EQ(t.read(2), (Bytes{'a', '\n'}));
    EXPECT_EQ(t.read(2), (Bytes{'b', '\r'}));
    EXPECT_EQ(t.read(2), Bytes{'c'});
}

TEST(TextMode, SeekPositionsAreBytePositions) {
    Text t;
    const Bytes value = {0x0A, 0x01};
    t.file.seek(4);
    t.file.write(value.data(), value.size()); // stored as 0D 0A 01 at 4..6
    t.file.write(value.data(), 1);            // lands at 7, one past its nominal 6
    EXPECT_EQ(t.image, (Bytes{0, 0, 0, 0, 0x0D, 0x0A, 0x01, 0x0D, 0x0A}));
    t.file.seek(5);
    EXPECT_EQ(t.read(2), (Bytes{0x0A, 0x01}));
}

TEST(TextMode, LongTransfersCrossTheInternalChunks) {
    Text t;
    Bytes data(10000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = (i % 3 == 0) ? '\n' : 'x';
    t.file.write(data.data(), data.size());
    EXPECT_EQ(t.image.size(), data.size() + (data.size() + 2) / 3);
    t.file.seek(0);
    EXPECT_EQ(t.read(data.size() + 50), data);
}

} // namespace

namespace {

// Text-mode opens for reading and writing keep a trailing Ctrl-Z: these
// files are binary layouts, and dropping the byte would lose data. (On
// Windows the runtime decides this for itself.)
#ifndef _WIN32
TEST(TextModeOpen, ReadWriteOpensKeepATrailingCtrlZ) {
    using namespace vorufi::platform;
    for (DescriptorMode mode : {DescriptorMode::read_write, DescriptorMode::create}) {
        vt::TempDir dir;
        std::string path = dir.path("z.bin");
        vt::write_file(path, {'a', 'b', 'c', 0x1A});
        EXPECT_TRUE(open_descriptor(path.c_str(), mode, false));
        EXPECT_EQ(vt::read_file(path).size(), 4u);
    }
}
#endif

} // namespace
