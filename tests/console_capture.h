// What the program printed on standard output since CaptureStdout(), with
// plain LF line ends: the Windows program writes CR LF into a file.
#pragma once

#include <gtest/gtest.h>

#include <string>

inline std::string captured_stdout() {
    std::string text = testing::internal::GetCapturedStdout();
#ifdef _WIN32
    std::string out;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        out += text[i];
    }
    text = out;
#endif
    return text;
}
