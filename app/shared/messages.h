#pragma once
// The front ends' own messages, each by name, with its text byte for byte in one table,
// which the page's messages are written from too (web/page_controls.cpp). The library's
// statuses bring their texts from zorbaton_message.

namespace Module1 {

enum class Message {
    ok,             // a file operation came through
    readFailed,     // an input that could not be read whole
    writeFailed,    // an output that could not be written whole
    noFile,         // an input that is not there, or is a folder
    takesLong,      // a factorial of more than 999, which cannot be interrupted
    writtenToFile,  // a factorial too long for its box
};

struct MessageText {
    Message message;
    const char* name;  // as the page names it
    const char* text;
};

inline constexpr MessageText messageTexts[] = {
    {Message::ok, "ok", "ok"},
    {Message::readFailed, "readFailed", "ошибка чтения файла"},
    {Message::writeFailed, "writeFailed", "ошибка записи файла"},
    {Message::noFile, "noFile", "нет файла"},
    {Message::takesLong, "takesLong", "будет долго считать-прервать нельзя"},
    {Message::writtenToFile, "writtenToFile", "результат записан в файл factorial.txt"},
};

constexpr const char* textOf(Message m)
{
    for (const MessageText& t : messageTexts)
        if (t.message == m) return t.text;
    return "";
}

// Every message in the table, each once, in the enum's order.
static_assert([] {
    int k = 0;
    for (const MessageText& t : messageTexts)
        if (static_cast<int>(t.message) != k++) return false;
    return k == static_cast<int>(Message::writtenToFile) + 1;
}());

}  // namespace Module1
