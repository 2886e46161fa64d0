#pragma once
// Files compiled into the program (the folder resources/ of the source
// tree): built-in window layouts and pictures, found by their path relative
// to that folder ("forms/FMemo.dfm").
#include <optional>
#include <string>
#include <string_view>

// The bytes of the built-in file, or nothing when the program has none of
// that name.
std::optional<std::string> ReadResource(std::string_view path);
