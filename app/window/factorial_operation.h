#pragma once
#include <cstddef>
#include <string>

// Its rules, which the page takes from here too (web/page_controls.cpp): from this n on,
// a warning first; up to this many digits, shown in a box; more, written to this file.
inline constexpr int factorialWarnsFrom = 1000;
inline constexpr std::size_t factorialMostShown = 256;
inline constexpr const char* factorialFile = "factorial.txt";

// The factorial button: reads n from the number box's text, warns before a long
// computation, then shows n! in a box titled n followed by "!=", or writes it to
// "factorial.txt" and then says so (or only "ошибка записи файла").
void factorialOperation(const std::string& nText);
