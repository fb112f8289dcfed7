/*
 * Loads, swaps and saves the packaged data of one type through static methods around a single
 * shared pointer. Data, Reload and LoadBinaryFromFile fill that slot with objects decoded from
 * binary, SetStaticInstance fills it directly, and Load only hands its JSON result back. The load
 * paths empty the context pool before they build an object, so holders made while decoding stay
 * registered. Loading and saving run inside Guard, so callers see a null pointer or Fail instead
 * of an exception. Call SetPostfix before the first Data(), because the postfix takes part in the
 * asset name.
 */
#pragma once
// One static instance per packaged data type T, read on first use from the protocol-buffer
// asset named after T's full name (plus an optional postfix) and ".bin". A container class
// derives from DataContainer<T> (the game's Root over Data::Root); DataModel<T> decodes.
// A failed load leaves the instance absent, and the next read tries again.
#include <cstdint>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/core/Console.h"
#include "engine/core/TestResets.h"
#include "engine/core/TypeName.h"
#include "foundation/diagnostics/Assertion.h"
#include "foundation/diagnostics/OperationGuard.h"
#include "foundation/diagnostics/TivraConstants.h"
#include "foundation/storage/JsonMapping.h"
#include "platform/data/ContextPool.h"
#include "platform/data/DataContainerSupport.h"
#include "platform/data/DataModel.h"
#include "platform/data/DataNames.h"
#include "platform/data/JsonFileSystem.h"
#include "platform/data/ResourceFileSystem.h"

namespace TivraPlatform {

// The statics belong to DataContainer<T>, not to the derived class, so two containers over the
// same T share one instance and one postfix.
template <typename T>
class DataContainer {
  public:
    using Ptr = std::shared_ptr<T>;

    // The instance; loads it when absent (unguarded, as the read itself cannot fail).
    static Ptr Data() {
        if (Instance()) return Instance();
        Instance() = LoadBinary();
        // A null here means the load failed, so callers must test the pointer before using it.
        return Instance();
    }

    static std::int32_t SetStaticInstance(Ptr data) {
        return Guard("SetStaticInstance", TivraModule::TivraConstants::Fail, [&] {
            TivraModule::Assertion::Check(data != nullptr, "");
            Instance() = std::move(data);
            return TivraModule::TivraConstants::Success;
        });
    }

    // With "kr", the asset name gains ".kr", the sub path becomes "kr" and the profile prefix
    // ".kr"; an empty postfix still leaves the prefix ".". Sub path and prefix are not kept per
    // type, while the postfix is T's own. An instance already loaded stays until Reload.
    static std::int32_t SetPostfix(const std::string& pf) {
        return Guard("SetPostfix", TivraModule::TivraConstants::Fail, [&] {
            engine::Console::Log("DataContainer.SetPostfix : " + pf);
            Postfix() = pf;
            ResourceFileSystem::SetSubPath(pf);
            DataContainerSupport::SetProfilePrefix("." + pf);
            return TivraModule::TivraConstants::Success;
        });
    }

    static std::string GetPostfix() {
        return Guard("GetPostfix", std::string(), [] { return Postfix(); });
    }

    static std::string AssetName() { return DataContainerSupport::AssetName(FullTypeName<T>(), Postfix()); }

    static std::int32_t Reload() {
        return Guard("Reload", TivraModule::TivraConstants::Fail, [] {
            // Assigned whatever the outcome, so a failed reload drops the old instance, unlike
            // LoadBinaryFromFile.
            Instance() = LoadBinary();
            return TivraModule::TivraConstants::Success;
        });
    }

    static Ptr LoadBinary() {
        return Guard("LoadBinary", Ptr(), [] {
            namespace S = DataContainerSupport;
            S::EnsureFileSystem();
            // Emptied before Decode: holders add themselves when constructed, so resetting
            // afterwards would forget those of the new object.
            ContextPoolAdapter::Reset();
            float start = S::RealTime();
            std::string bytes = S::LoadAssetBytes(AssetName());
            Ptr result = Decode(bytes);
            engine::Console::Log(FullTypeName<T>() + "." + Postfix() + " Binary Loading done - " +
                                 S::Seconds(start));
            return result;
        });
    }

    // T from its JSON text (not stored). Needs T's JSON mapping.
    static Ptr Load() {
        return Guard("Load", Ptr(), [] {
            namespace S = DataContainerSupport;
            const std::string name = FullTypeName<T>();
            S::EnsureFileSystem();
            ContextPoolAdapter::Reset();
            float start = S::RealTime();
            std::optional<std::string> text;
            try {
                text = JsonFileSystem::Read(name);
            } catch (const FileNotFoundException& missing) {
                // Only a missing file yields a default T; malformed JSON yields null, so the
                // caller can tell the two apart.
                engine::Console::LogWarning(std::string(missing.what()) + " " + name +
                                            ".Load() Fail, Making empty one");
                return std::make_shared<T>();
            }
            if (!text) throw TivraModule::TivraException("Value cannot be null. (Parameter 'json')");
            Ptr result;
            try {
                // Text that parses but does not fit T throws another exception type, which passes
                // the catch below and ends in the guard's null.
                auto json = nlohmann::ordered_json::parse(*text);
                result = std::make_shared<T>(json.template get<T>());
            } catch (const nlohmann::ordered_json::parse_error& failure) {
                auto [line, column] = LineAndColumn(*text, failure.byte);
                engine::Console::LogError("JsonDeserializationException : " + std::string(failure.what()) +
                                          "  on " + name + ".txt Line:" + std::to_string(line) +
                                          "  Col:" + std::to_string(column));
            }
            engine::Console::Log(name + " Loading done - " + S::Seconds(start));
            return result;
        });
    }

    static std::int32_t Save(const Ptr& target) {
        return Guard("Save", TivraModule::TivraConstants::Fail, [&] {
            TivraModule::Assertion::Check(target != nullptr, "");
            const std::string name = FullTypeName<T>();
            engine::Console::Log(name + " Saving");
            DataContainerSupport::EnsureFileSystem();
            // Dereferencing null below would be undefined, so null becomes an exception and the
            // guard answers Fail.
            if (!target) throw TivraModule::TivraException("Value cannot be null. (Parameter 'target')");
            nlohmann::ordered_json json = *target;
            JsonFileSystem::Write(name, TivraModule::JsonMapping::DumpOutsideText(json));
            return TivraModule::TivraConstants::Success;
        });
    }

    static std::int32_t SaveBinary(const Ptr& target) {
        return Guard("SaveBinary", TivraModule::TivraConstants::Fail, [&] {
            namespace S = DataContainerSupport;
            TivraModule::Assertion::Check(target != nullptr, "");
            engine::Console::Log(FullTypeName<T>() + "." + Postfix() + " Saving");
            std::string folder = ResourceFileSystem::DataPath() + "/Data/Resources";
            S::CreateFolder(folder);
            // "Data.Root" without a postfix is written to "Data.Root.bin.bytes"; the loader asks
            // for the name without ".bytes".
            std::string file = folder + "/" + AssetName() + ".bytes";
            if (!target) throw TivraModule::TivraException("Value cannot be null. (Parameter 'target')");
            std::ostringstream out;
            // Serialised fully in memory first, so a failure here leaves the file on disk
            // untouched.
            DataModel<T>::Serialize(*target, out);
            S::WriteFileAtomically(file, out.str());
            engine::Console::Log(file + " Saving Done");
            return TivraModule::TivraConstants::Success;
        });
    }

    // Replaces the instance from a downloaded file; Fail (instance unchanged) when the file
    // cannot be read or decoded.
    static std::int32_t LoadBinaryFromFile(const std::string& fn) {
        return Guard("LoadBinaryFromFile", TivraModule::TivraConstants::Fail, [&] {
            namespace S = DataContainerSupport;
            S::EnsureFileSystem();
            engine::Console::Log("start loading down loaded file : " + fn);
            ContextPoolAdapter::Reset();
            float start = S::RealTime();
            // For the log only: a missing file makes ReadFile throw, and the catch below sets
            // Fail.
            engine::Console::Log((S::FileExists(fn) ? "File Exist : " : "File not Exist : ") + fn);
            std::int32_t status = TivraModule::TivraConstants::Success;
            // Caught here rather than left to the guard, so the failure reaches the error log and
            // the closing duration line still appears.
            try {
                Ptr loaded = Decode(S::ReadFile(fn));
                // Swapped only after a complete decode; code still holding the old pointer keeps
                // that object alive.
                if (loaded)
                    Instance() = std::move(loaded);
                else
                    status = TivraModule::TivraConstants::Fail;
            } catch (const std::exception& failure) {
                engine::Console::LogError(failure.what());
                status = TivraModule::TivraConstants::Fail;
            }
            engine::Console::Log("Download Binary Loading done - " + S::Seconds(start));
            return status;
        });
    }

    static void ResetForTests() {
        Instance().reset();
        Postfix().clear();
    }

  protected:
    DataContainer() = default;

  private:
    static Ptr& Instance() {
        // Instance and Postfix register the same hook, because either may be touched first; it
        // clears both, so running it twice does no harm.
        [[maybe_unused]] static const bool reset = engine::TestResets::Add(
            "TivraPlatform::DataContainer<" + engine::TypeName<T>() + ">", &DataContainer::ResetForTests);
        static Ptr instance;
        return instance;
    }
    static std::string& Postfix() {
        [[maybe_unused]] static const bool reset = engine::TestResets::Add(
            "TivraPlatform::DataContainer<" + engine::TypeName<T>() + ">", &DataContainer::ResetForTests);
        static std::string postfix;
        return postfix;
    }
    // R is deduced from the fallback, hence Ptr() in the loaders: a plain nullptr would make R
    // std::nullptr_t.
    template <typename R, typename F>
    static R Guard(const char* name, R fallback, F&& body) {
        return TivraModule::GuardRun(TivraModule::GuardStyle::WarningOnlyPlatform, name, std::move(fallback),
                                     std::forward<F>(body));
    }
    // A decoding failure goes to the engine's error log; the result is then absent.
    static Ptr Decode(const std::string& bytes) {
        try {
            std::istringstream in(bytes);
            return DataModel<T>::Deserialize(in);
        } catch (const std::exception& failure) {
            engine::Console::LogError(failure.what());
            return nullptr;
        }
    }
    static std::pair<int, int> LineAndColumn(const std::string& text, std::size_t byte) {
        int line = 1;
        int column = 0;
        // At an unexpected end of input the position can lie past the text, where the size test
        // stops the loop.
        for (std::size_t i = 0; i < text.size() && i + 1 < byte; ++i) {
            if (text[i] == '\n') {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        return {line, column + 1};
    }
};

}  // namespace TivraPlatform
