/*
 * Keeps one shared file system for the process and passes JSON reads, writes and saved records on
 * to it. The forwarding calls go through Installed, which looks in the slot afresh, so a
 * replacement takes effect from the next call; SetFileSystem must have run before any of them.
 */
#include "platform/data/JsonFileSystem.h"

#include "engine/core/TestResets.h"

namespace TivraPlatform {
namespace {

// Function-local statics start on first use, so the slot exists and its test reset is registered
// before anything is stored.
std::shared_ptr<IJsonFileSystem>& Slot() {
    [[maybe_unused]] static const bool reset =
        engine::TestResets::Add("TivraPlatform::JsonFileSystem", &JsonFileSystem::ResetForTests);
    static std::shared_ptr<IJsonFileSystem> fsInterface;
    return fsInterface;
}

}  // namespace

bool JsonFileSystem::HasVaileFileSystem() {
    return Slot() != nullptr;
}

void JsonFileSystem::SetFileSystem(std::shared_ptr<IJsonFileSystem> newFS) {
    Slot() = std::move(newFS);
}

IJsonFileSystem& JsonFileSystem::Installed() {
    if (!Slot()) throw TivraModule::TivraException("JsonFileSystem: no file system is installed");
    return *Slot();
}

std::optional<std::string> JsonFileSystem::Read(const std::string& path) {
    return Installed().Read(path);
}

void JsonFileSystem::Write(const std::string& path, const std::string& content) {
    Installed().Write(path, content);
}

std::string JsonFileSystem::LoadContext(const std::string& key) {
    return Installed().LoadContext(key);
}

void JsonFileSystem::SaveContext(const std::string& key, const std::string& content) {
    Installed().SaveContext(key, content);
}

void JsonFileSystem::ResetForTests() {
    Slot().reset();
}

}  // namespace TivraPlatform
