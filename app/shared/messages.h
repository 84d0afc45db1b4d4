#pragma once
// The front ends' own messages, each by name, with its text byte for byte in one table.
// The library's statuses bring their texts from zorbaton_message.

namespace Module1 {

enum class Message {
    ok,             // a file operation came through
    readFailed,     // an input that could not be read whole
    writeFailed,    // an output that could not be written whole
    noFile,         // an input that is not there, or is a folder
    takesLong,      // a factorial of more than 999, which cannot be interrupted
    writtenToFile,  // a factorial too long for its box
};

constexpr const char* textOf(Message m)
{
    switch (m) {
    case Message::ok: return "ok";
    case Message::readFailed: return "ошибка чтения файла";
    case Message::writeFailed: return "ошибка записи файла";
    case Message::noFile: return "нет файла";
    case Message::takesLong: return "будет долго считать-прервать нельзя";
    case Message::writtenToFile: return "результат записан в файл factorial.txt";
    }
    return "";
}

}  // namespace Module1
