// The cloud-save upload's cost on the device: encoding an UpdateDataParam whose map holds
// 1 MiB of item JSON as the form and gzip-compressing it, in milliseconds per upload.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "backend/mirrane/MirraneRecords.h"
#include "backend/mirrane/ObjectExt.h"
#include "foundation/network/GZipCompressor.h"

namespace {

using TivraPlatform::Mirrane::ObjectExt;
using TivraPlatform::Mirrane::UpdateDataParam;
using TivraPlatform::Mirrane::WireMap;

// 1,024 items of 1 KiB each: saved stages with numbers, names and blanks, as a game writes them.
UpdateDataParam OneMebibyte() {
    UpdateDataParam param;
    param.deviceId = "0f8fad5b-d9cb-469f-a165-70867728950e_DEVICEID";
    param.maps = WireMap();
    for (int index = 0; index < 1024; ++index) {
        std::string json = "{\"stage\":" + std::to_string(index) + ",\"cells\":[";
        int cell = 0;
        while (json.size() < 1000) json += std::to_string((index * 7 + cell++) % 8) + ",";
        json += "0],\"name\":\"Stage ";
        json.resize(1024 - 2, 'x');
        json += "\"}";
        (*param.maps)["Stage@" + std::to_string(index)] = json;
    }
    return param;
}

void BM_EncodeAndCompressUpdateData(benchmark::State& state) {
    const UpdateDataParam param = OneMebibyte();
    std::size_t formBytes = 0;
    std::size_t gzipBytes = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto began = std::chrono::steady_clock::now();
        auto form = ObjectExt::ToUriString(param);
        auto gzip = TivraModule::Network::GZipCompressor::Compress(form ? *form : std::string());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        formBytes = form ? form->size() : 0;
        gzipBytes = gzip.size();
        benchmark::DoNotOptimize(gzip.data());
    }
    state.counters["ms_per_upload"] = 1000.0 * seconds / static_cast<double>(state.iterations());
    state.counters["form_KiB"] = static_cast<double>(formBytes) / 1024.0;
    state.counters["gzip_KiB"] = static_cast<double>(gzipBytes) / 1024.0;
}
BENCHMARK(BM_EncodeAndCompressUpdateData)->Unit(benchmark::kMillisecond);

}  // namespace
