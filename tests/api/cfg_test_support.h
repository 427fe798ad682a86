// What the configuration tests share: byte helpers, and a stand-in for
// drive C that holds the hardware settings file and the microscope data
// file while a test runs.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "support/test_support.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace cfgt {

using vt::Bytes;

template <class T> Bytes le(T value, int count = 1) {
    Bytes out(sizeof value * static_cast<size_t>(count));
    for (size_t at = 0; at < out.size(); at += sizeof value)
        std::memcpy(out.data() + at, &value, sizeof value);
    return out;
}
inline Bytes words(std::initializer_list<uint32_t> values) {
    Bytes out;
    for (uint32_t v : values) {
        Bytes b = le(v);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}
inline Bytes text(const char *s) { return Bytes(s, s + std::strlen(s) + 1); }
inline Bytes slice(const Bytes &image, size_t at, size_t width) {
    return Bytes(image.begin() + static_cast<std::ptrdiff_t>(at),
                 image.begin() + static_cast<std::ptrdiff_t>(at + width));
}
inline void overlay(Bytes &image, size_t at, const Bytes &bytes) {
    if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
}
inline float below(float t) { return std::nextafter(t, 0.0f); }
inline float above(float t) { return std::nextafter(t, 1.0f); }

// No short period, so a field read from the wrong offset shows.
inline Bytes patterned(float version, size_t size = 24800) {
    Bytes image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    vt::put(image, 0, version);
    return image;
}

inline void set_drive(const char *value) {
#ifdef _WIN32
    SetEnvironmentVariableA("VORUFI_DRIVE_C", value);
#else
    if (value)
        setenv("VORUFI_DRIVE_C", value, 1);
    else
        unsetenv("VORUFI_DRIVE_C");
#endif
}

// Drive C is an empty scratch directory for the test's lifetime: no
// hardware settings file and no microscope data file unless written.
class DriveC {
public:
    DriveC() { set_drive(dir_.path("").c_str()); }
    ~DriveC() { set_drive(nullptr); }
    DriveC(const DriveC &) = delete;
    DriveC &operator=(const DriveC &) = delete;

    void hardware(const std::string &ini_text) { put("voru32/sys/tnhw32.ini", ini_text); }
    void hardware(int analyzer_type, int front_end_type) {
        hardware("[Analyzer 1]\r\nAnalyzerType=" + std::to_string(analyzer_type) +
                 "\r\nFrontEndType=" + std::to_string(front_end_type) + "\r\n");
    }
    // Stored under the upper-case name, which every platform finds.
    void microscope(const std::string &bytes) { put("XL/MC/MD.TXT", bytes); }
    std::string path(const std::string &name) const { return dir_.path(name); }

private:
    void put(const std::string &name, const std::string &bytes) {
        std::filesystem::path p(dir_.path(name));
        std::filesystem::create_directories(p.parent_path());
        vt::write_file(p.string(), Bytes(bytes.begin(), bytes.end()));
    }
    vt::TempDir dir_;
};

} // namespace cfgt
