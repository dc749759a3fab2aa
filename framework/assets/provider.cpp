/*
 * Looks up an asset by its exact key and unpacks its Brotli data into a new buffer on every call.
 * An unknown key and undecodable data both give nullopt, so callers cannot tell them apart.
 */
#include "keel/assets/provider.h"

#include <brotli/decode.h>

#include <memory>

namespace keel::assets {

namespace {

std::optional<Bytes> brotli_decompress(std::span<const std::uint8_t> input) {
    std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
    if (!state)
        return std::nullopt;
    Bytes out;
    std::uint8_t buffer[16384];
    size_t available_in = input.size();
    const std::uint8_t* next_in = input.data();
    // Each pass reuses the buffer and appends only what was written, so 40000 bytes of output take
    // at least three passes. The decoder advances the input pointer and count itself, which is why
    // they live outside the loop.
    for (;;) {
        size_t available_out = sizeof buffer;
        std::uint8_t* next_out = buffer;
        auto result = BrotliDecoderDecompressStream(state.get(), &available_in, &next_in,
                                                    &available_out, &next_out, nullptr);
        out.insert(out.end(), buffer, next_out);
        // Input left over after the end of the stream makes the whole asset invalid.
        if (result == BROTLI_DECODER_RESULT_SUCCESS)
            return available_in == 0 ? std::optional<Bytes>(std::move(out)) : std::nullopt;
        if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
            return std::nullopt; // corrupt, or truncated input
    }
}

} // namespace

std::optional<Bytes> AssetProvider::get(std::string_view key) const {
    auto it = table_.find(key);
    if (it == table_.end())
        return std::nullopt;
    return brotli_decompress(it->second);
}

} // namespace keel::assets
