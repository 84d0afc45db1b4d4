#include "cli/said.h"

#include <libintl.h>

#include <clocale>

namespace Module1 {

namespace {

constexpr const char* domain = "zorbaton";

}  // namespace

const char* said(Said s)
{
    switch (s) {
    case Said::listCompressed:
    case Said::listUncompressed:
    case Said::listRest:
    case Said::listTotals:
        return textOf(s);
    default:
        break;
    }
    const char* english = textOf(s);
    return *english == '\0' ? english : dgettext(domain, english);  // "" would name the catalogue's header
}

void speakTheUsersLanguage(const std::string& locales)
{
    std::setlocale(LC_CTYPE, "");
    std::setlocale(LC_MESSAGES, "");
    if (!locales.empty()) bindtextdomain(domain, locales.c_str());
    // The catalogue's own characters, whatever the locale's: the texts are UTF-8, as the
    // window's messages beside them are.
    bind_textdomain_codeset(domain, "UTF-8");
}

}  // namespace Module1
