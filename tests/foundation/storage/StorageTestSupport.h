/*
 * Gives each test its own in-memory store behind the static PlayerPrefs and a log sandbox whose
 * warnings can be counted. Derived fixtures that override SetUp or TearDown must call these
 * versions too.
 */
#pragma once
// A fresh in-memory preference store and open log forwarding for each storage test.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/MemoryPrefsStore.h"
#include "engine/prefs/PlayerPrefs.h"
#include "tests/foundation/doubles/FoundationDoubles.h"

class StorageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto store = std::make_unique<engine::MemoryPrefsStore>();
        // Taken before ownership moves to PlayerPrefs; usable only while that store stays
        // installed.
        store_ = store.get();
        engine::PlayerPrefs::Install(std::move(store));
        sandbox_.InstallDoubles();
    }
    void TearDown() override { engine::PlayerPrefs::Install(nullptr); }

    std::vector<std::string> Warnings() const {
        return sandbox_.reporter->Texts(TivraModule::LogLevel::Warning);
    }

    foundation_doubles::LoggerSandbox sandbox_;
    engine::MemoryPrefsStore* store_ = nullptr;
};
