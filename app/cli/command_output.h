#pragma once
// Where the command line writes what -o names, as a shell's redirection would: a name
// for an open descriptor (/dev/stdout, /dev/fd/N, /proc/self/fd/N) is that descriptor; a
// device, a pipe or a socket is written as it stands; a link is opened as it stands, so
// that the kernel follows it with its own protections (and the rule of sticky folders
// that it keeps only for creating opens is kept here), and the file it reaches is
// written into, but only once the output is whole; a regular file is made whole and
// atomically, as every output is.
#include <optional>
#include <string>

#include "shared/descriptor_name.h"
#include "shared/stream.h"

namespace Module1 {

// A link's file opened for writing, as a shell's > opens it, but never made when the link
// leads nowhere: its descriptor, -1 with errno set when it fails; none for a name that is
// no link.
std::optional<int> openThroughLink(const std::string& path);

// The name opened directly for writing when it is no regular file but is there to be
// written (a descriptor, a device, a pipe, a socket): its descriptor, -1 with errno set
// when it fails; none for a regular file, a folder or a name that is not there.
std::optional<int> openDirect(const std::string& path);

// What goes into a file that stands, reached through a descriptor or a link: gathered in an
// unnamed file of its own first, and put in place of the file's bytes from the
// descriptor's offset on only at commit, once it is whole. Until then the file is as it
// was: a refused input, a failed read or a signal leaves it untouched.
class StagedSink final : public Sink {
public:
    // Takes the descriptor, which it closes.
    StagedSink(int fd, std::string name);
    ~StagedSink() override;
    StagedSink(const StagedSink&) = delete;
    StagedSink& operator=(const StagedSink&) = delete;
    bool commit() override;
    std::string name() const override { return name_; }
    bool slowWrites() const override { return true; }
    int descriptor() const override { return stage_; }

protected:
    bool writeSome(const std::uint8_t* data, std::size_t size) override;

private:
    int fd_;
    int stage_ = -1;
    std::string name_;
};

}  // namespace Module1
