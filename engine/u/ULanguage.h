// The program's language and the question of which language group it is in.
// The language is the program's own setting (its string table names it at
// start-up), not the system's: a game installed in one language shows that
// language's pictures whatever the machine's locale says.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

/// The group of the languages written left to right in a Latin, Greek or
/// Cyrillic alphabet.
inline constexpr int32_t kuLanguageGroupFirst = 0;
/// Every other writing: right to left, or ideographic, or an abugida.
inline constexpr int32_t kuLanguageGroupOther = 1;

/// The program's language as a tag ("en-GB", "ja"); start-up sets it from
/// the main string table. Thread-safe.
void USetProgramLanguage(std::string_view inTag);
std::string UGetProgramLanguage();

/// The group of a language tag, by its primary subtag (case ignored, "-" or
/// "_" ends it). An empty or unknown tag is of the first group.
int32_t UGetLanguageGroup(std::string_view inTag);

/// Whether the program's language is of group inGroup. inResourceFile may
/// name a string table to ask instead; ours carry no language of their own,
/// so it changes nothing.
bool UGetOSIsUsingLanguage(const char* inResourceFile, int32_t inGroup);
