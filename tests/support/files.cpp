/*
 * Gives tests folders and files of their own and undoes process-wide changes when the guards go.
 * The first TempDir of a process sweeps away folders of dead test programs before making its own;
 * InTempDir builds on a TempDir, and DiskFullAt lowers the file size limit until it is destroyed.
 */
#include "support/files.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

constexpr const char* prefix = "zorbaton-test-";

// The folders of test programs that ended with no chance to remove them (a timeout, a
// crash): each name carries its program's process number, and that process is gone.
void removeLeftovers()
{
    std::error_code ec;
    // With ec, a folder that cannot be opened gives an empty loop instead of an exception.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path(), ec)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        const std::size_t from = std::strlen(prefix), to = name.find('-', from);
        // In "zorbaton-test-123-abcdef" from is 14 and to is 17, and the first non-digit must be
        // that very dash; other names are left alone.
        if (to == std::string::npos || to == from || name.find_first_not_of("0123456789", from) != to) continue;
        const pid_t owner = static_cast<pid_t>(std::stol(name.substr(from, to - from)));
        // Signal 0 delivers nothing and only asks whether the process exists. A refusal for lack
        // of rights also means it does, so only ESRCH lets the folder go.
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;
        std::filesystem::remove_all(e.path(), ec);
    }
}

}  // namespace

TempDir::TempDir()
{
    static std::once_flag once;
    std::call_once(once, removeLeftovers);
    std::string pattern =
        (std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid()) + "-XXXXXX")).string();
    // mkdtemp writes the final name over the X's in pattern, so path_ can be set only afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::operator/(const std::string& name) const { return (path_ / name).string(); }

// dir is declared before home_, so the folder exists before the body enters it.
InTempDir::InTempDir() : home_(std::filesystem::current_path()) { std::filesystem::current_path(dir.path()); }

// The body runs before the members are destroyed, so the process has left the folder when dir
// removes it.
InTempDir::~InTempDir() { std::filesystem::current_path(home_); }

DiskFullAt::DiskFullAt(unsigned long bytes)
{
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    oldLimit_ = limit.rlim_cur;
    // Only the soft limit moves; the hard one stays, which lets the destructor raise it again
    // without special rights.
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

std::string ownDevice(const TempDir& dir, const std::string& systemName)
{
    struct stat st {};
    if (::stat(systemName.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return systemName;
    const std::string own = dir / std::filesystem::path(systemName).filename().string();
    // st_rdev carries the device's number, so the new node reaches the same driver under another
    // name.
    return ::mknod(own.c_str(), S_IFCHR | 0666, st.st_rdev) == 0 ? own : systemName;
}

Module1::Bytes hex(const std::string& text)
{
    Module1::Bytes out;
    std::string digits;
    for (char c : text)
        if (c != ' ') digits += c;
    // Blanks are already gone, so digits pair up across them: "0 5" is the byte 5.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}
