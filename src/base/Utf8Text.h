#pragma once
// UTF-8 validity and the Windows code page of the files the Windows program writes.
#include <cstddef>
#include <string>
#include <string_view>

// Length of the valid UTF-8 sequence at text[pos] (1 for ASCII), 0 when the bytes there
// are not one (a stray continuation byte, an overlong form, a surrogate, a cut sequence).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos);
bool IsValidUtf8(std::string_view text);
// Windows-1252 bytes as UTF-8: the code page of texts written by the Windows program.
// The five bytes the code page leaves unassigned map to the control characters of the
// same number, as Windows maps them.
std::string Windows1252ToUtf8(std::string_view text);
