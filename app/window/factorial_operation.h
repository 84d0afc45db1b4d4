#pragma once
#include <string>

// The factorial button: reads n from the number box's text, warns before a long
// computation, then shows n! in a box titled n followed by "!=", or writes it to
// "factorial.txt" and then says so (or only "ошибка записи файла").
void factorialOperation(const std::string& nText);
