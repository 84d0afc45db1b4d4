#pragma once
// A folder of its own for each test, and whole files in and out of it.
#include <filesystem>
#include <string>

#include "base/values.h"

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    // The full name of a file in the folder.
    std::string operator/(const std::string& name) const;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A fresh folder that is the current one while this lives; the old one comes back after.
class InTempDir {
public:
    InTempDir();
    ~InTempDir();
    InTempDir(const InTempDir&) = delete;
    InTempDir& operator=(const InTempDir&) = delete;
    std::string operator/(const std::string& name) const { return dir / name; }

    TempDir dir;

private:
    std::filesystem::path home_;
};

// A disk that fills up: while this lives, no file of the process grows past 'bytes'.
class DiskFullAt {
public:
    explicit DiskFullAt(unsigned long bytes);
    ~DiskFullAt();
    DiskFullAt(const DiskFullAt&) = delete;
    DiskFullAt& operator=(const DiskFullAt&) = delete;

private:
    unsigned long oldLimit_;
};

void putFile(const std::string& path, const Module1::Bytes& bytes);
Module1::Bytes getFile(const std::string& path);
bool exists(const std::string& path);
// A character device of the test's own in dir, the one the system names systemName (as
// /dev/null, /dev/zero): a slip that replaces it replaces only that one. Where no device
// can be made (not root), the system's, which such a user cannot replace either.
std::string ownDevice(const TempDir& dir, const std::string& systemName);
// Bytes from hexadecimal text, blanks ignored: "05 00" gives {5, 0}.
Module1::Bytes hex(const std::string& text);
