// What a class may be named: its folder's name and its address segment.
#pragma once

#include <string>

// Whether the text can be a class's name, its folder's name and its address
// segment: the name a school uses ("4年2組", "4B", "4-2"), in UTF-8, as one
// folder: no slash or backslash, no control character, not starting with a dot
// (no "." or ".." nor a hidden folder), no "%", at most 64 bytes.
bool isClassId(const std::string& id);
// The one name a class cannot take: the school portal's addresses are below
// /lti/, so a class folder of that name would never be reached.
inline constexpr const char* ReservedClassId = "lti";
bool isReservedClassId(const std::string& id);
// Why, in Japanese, for the person who chose the name.
extern const char* const ReservedClassIdNote;
