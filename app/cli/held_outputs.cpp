/*
 * Holds finished outputs in a batch and names them together, reporting each one's result only
 * then; the hook set on the reports brings those results out before any other message.
 */
#include "cli/held_outputs.h"

#include <utility>

namespace Module1 {

HeldOutputs::HeldOutputs(TerminalReports& reports) : reports_(reports)
{
    reports_.beforeMessage([this] { nameAll(); });
}

// The hook captures this, so it must not outlive the object.
HeldOutputs::~HeldOutputs() { reports_.beforeMessage(nullptr); }

FileSink::Holder HeldOutputs::holderFor(const std::string& path)
{
    return [this, path](std::unique_ptr<OutputFile> out) { hold(std::move(out), path); };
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
    // Taken out before reporting, since lateOk and lateFailure can run the hook and enter nameAll
    // again.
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
