#include "tray/LauncherInstance.h"

#include "tray/CommandLine.h"

namespace tray {
namespace {

using platform::SingleInstance;

// A third launcher may take the name between our request and our bind; try a few times.
constexpr int kTakeOverAttempts = 5;

}  // namespace

LauncherInstance::LauncherInstance(std::string name, std::function<void()> onClose)
    : name_(name), guard_(std::move(name), {}) {
    guard_.SetRequestHandler([onClose = std::move(onClose)](const std::string& word) {
        if (word != kCloseWord) return SingleInstance::Answer::Refuse;
        if (onClose) onClose();
        return SingleInstance::Answer::Release;
    });
}

bool LauncherInstance::TakeOver() {
    for (int attempt = 0; attempt < kTakeOverAttempts; ++attempt) {
        switch (guard_.Bind()) {
            case SingleInstance::Role::Primary: return true;
            case SingleInstance::Role::Failed: return false;
            case SingleInstance::Role::Secondary: break;
        }
        // Done: the holder let go of the name before it answered. NoHolder: it has just ended.
        if (SingleInstance::Send(name_, kCloseWord) == SingleInstance::Delivery::Refused) return false;
    }
    return false;
}

bool LauncherInstance::CloseRunning(const std::string& name) {
    return SingleInstance::Send(name, kCloseWord) == SingleInstance::Delivery::Done;
}

std::string LauncherInstance::DefaultName() { return SingleInstance::DefaultName("Norvale_TrayApp"); }

}  // namespace tray
