#include "platform/SingleInstance.h"

// The parts of the single-instance guard that are the same on every system: the raise
// request and what a later start does with the name.
namespace platform {
namespace {

constexpr char kRaise[] = "raise";

}  // namespace

SingleInstance::SingleInstance(std::string name, std::function<void()> onRaise) : name_(std::move(name)) {
    onRequest_ = [onRaise = std::move(onRaise)](const std::string& word) {
        if (word != kRaise) return Answer::Refuse;
        if (onRaise) onRaise();
        return Answer::Keep;
    };
}

void SingleInstance::SetRequestHandler(RequestHandler handler) { onRequest_ = std::move(handler); }

SingleInstance::Role SingleInstance::Acquire() {
    Role role = Bind();
    if (role == Role::Secondary) Send(name_, kRaise);
    return role;
}

}  // namespace platform
