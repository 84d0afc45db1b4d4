/*
 * Helpers for tests that work on real files: guards that make a temporary folder, enter one, or
 * cap the file size, and functions that write, read and decode bytes. The guards undo their change
 * when they go out of scope. The working folder and the size limit belong to the whole process, so
 * nested guards must end in reverse order.
 */
#include "tests/files.h"

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zorbaton-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern holds the real name only after this call.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::operator/(const std::string& name) const { return (path_ / name).string(); }

InTempDir::InTempDir() : home_(std::filesystem::current_path()) { std::filesystem::current_path(dir.path()); }

InTempDir::~InTempDir() { std::filesystem::current_path(home_); }

DiskFullAt::DiskFullAt(unsigned long bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    oldLimit_ = limit.rlim_cur;
    // The hard limit stays, so the destructor can raise the soft one again without privileges.
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

DiskFullAt::~DiskFullAt()
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = oldLimit_;
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

void putFile(const std::string& path, const Module1::Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Module1::Bytes getFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Module1::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

Module1::Bytes hex(const std::string& text)
{
    Module1::Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    // Takes pairs, so "66" gives one byte, 0x66; an odd last digit is dropped.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}
