#include "cli/held_outputs.h"

#include <utility>

namespace Module1 {

namespace {

// A file's output, written as FileSink writes one; at commit, one with no name at all goes
// to the batch, and any other (a hidden name's, which a signal must find) is named now.
class HeldSink final : public Sink {
public:
    HeldSink(HeldOutputs& held, const std::string& path, const OutputRules& rules)
        : held_(held), path_(path), file_(std::make_unique<OutputFile>(path, rules))
    {
        if (!file_->ok()) fail(file_->error());
    }

    bool commit() override
    {
        if (failed()) return false;
        if (file_->unnamed() && file_->settle()) {
            held_.hold(std::move(file_), path_);
            return true;
        }
        if (file_->ok() && file_->commit()) return true;
        fail(file_->error());
        return false;
    }

    std::string name() const override { return path_; }
    bool slowWrites() const override { return true; }

protected:
    bool writeSome(const std::uint8_t* data, std::size_t size) override
    {
        if (file_->write(reinterpret_cast<const char*>(data), size)) return true;
        errno = file_->error();
        return false;
    }

private:
    HeldOutputs& held_;
    std::string path_;
    std::unique_ptr<OutputFile> file_;
};

}  // namespace

HeldOutputs::HeldOutputs(TerminalReports& reports) : reports_(reports)
{
    reports_.beforeMessage([this] { nameAll(); });
}

HeldOutputs::~HeldOutputs() { reports_.beforeMessage(nullptr); }

std::unique_ptr<Sink> HeldOutputs::sink(const std::string& path, const OutputRules& rules)
{
    return std::make_unique<HeldSink>(*this, path, rules);
}

void HeldOutputs::hold(std::unique_ptr<OutputFile> out, const std::string& path)
{
    batch_.add(std::move(out));
    files_.push_back(reports_.fileAtHand());
    outputs_.push_back(path);
    reports_.holdConfirm();
}

void HeldOutputs::nameIfFull()
{
    if (batch_.full()) nameAll();
}

void HeldOutputs::nameAll()
{
    if (batch_.empty()) return;
    const std::vector<int> errors = batch_.name();
    const std::vector<std::string> files = std::exchange(files_, {}), outputs = std::exchange(outputs_, {});
    for (std::size_t k = 0; k < errors.size(); ++k) {
        if (errors[k] == 0) {
            reports_.lateOk(files[k]);
        } else {
            reports_.lateFailure(outputs[k], errors[k]);
            failed_ = true;
        }
    }
}

}  // namespace Module1
