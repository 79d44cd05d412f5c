#include "desktop/image/picture_scaler.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace quillora::desktop {
namespace {

// The source pixels and weights behind each output pixel of one axis, for
// the output positions [begin, end). Each output has `stride` slots; the
// unused ones weigh nothing.
struct AxisTaps {
    int begin = 0;
    int stride = 0;
    std::vector<int> first;      // per output: the first source pixel
    std::vector<float> weights;  // per output: `stride` weights, summing to 1

    int lowestSource() const { return first.empty() ? 0 : first.front(); }
    int highestSource() const { return first.empty() ? 0 : first.back() + stride - 1; }
};

// Area averaging: output pixel o covers the source interval [o r, (o+1) r)
// with r = source / target, each source pixel weighed by its overlap.
AxisTaps averagingTaps(int source, int target, int begin, int end) {
    const double ratio = static_cast<double>(source) / target;
    AxisTaps taps{begin, static_cast<int>(std::ceil(ratio)) + 1, {}, {}};
    for (int output = begin; output < end; ++output) {
        const double from = output * ratio;
        const double to = std::min<double>((output + 1) * ratio, source);
        const int first = std::min(static_cast<int>(from), source - 1);
        taps.first.push_back(first);
        for (int slot = 0; slot < taps.stride; ++slot) {
            const double overlap =
                std::min<double>(first + slot + 1, to) - std::max<double>(first + slot, from);
            taps.weights.push_back(overlap > 0 ? static_cast<float>(overlap / (to - from)) : 0.0f);
        }
    }
    return taps;
}

// Bilinear: output pixel o samples the source at its centre's position,
// between the two nearest source pixels (the edge pixel repeats).
AxisTaps bilinearTaps(int source, int target, int begin, int end) {
    AxisTaps taps{begin, 2, {}, {}};
    for (int output = begin; output < end; ++output) {
        const double centre = (output + 0.5) * source / target - 0.5;
        const double clamped = std::clamp(centre, 0.0, static_cast<double>(source - 1));
        int first = static_cast<int>(clamped);
        float fraction = static_cast<float>(clamped - first);
        // Keep both slots inside the source: the last pixel leans back.
        if (first == source - 1 && source > 1) first -= 1, fraction = 1.0f;
        taps.first.push_back(first);
        taps.weights.push_back(source > 1 ? 1.0f - fraction : 1.0f);
        taps.weights.push_back(source > 1 ? fraction : 0.0f);
    }
    return taps;
}

AxisTaps axisTaps(int source, int target, int begin, int end) {
    return target < source ? averagingTaps(source, target, begin, end)
                           : bilinearTaps(source, target, begin, end);
}

std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(std::clamp(static_cast<int>(value + 0.5f), 0, 255));
}

}  // namespace

Image scalePicture(const Image& picture, int width, int height, const Rect& region) {
    const Rect visible = intersection(region, {0, 0, width, height});
    if (picture.empty() || visible.empty()) return {};
    const AxisTaps columns = axisTaps(picture.width, width, visible.x, visible.right());
    const AxisTaps rows = axisTaps(picture.height, height, visible.y, visible.bottom());

    // Across first: every source row the vertical taps reach, scaled to the
    // visible columns, three floats per pixel.
    const int firstRow = rows.lowestSource();
    const int lastRow = std::min(rows.highestSource(), picture.height - 1);
    const auto rowFloats = static_cast<std::size_t>(visible.width) * 3;
    std::vector<float> across(static_cast<std::size_t>(lastRow - firstRow + 1) * rowFloats, 0.0f);
    for (int row = firstRow; row <= lastRow; ++row) {
        float* out = &across[static_cast<std::size_t>(row - firstRow) * rowFloats];
        for (int column = 0; column < visible.width; ++column, out += 3) {
            const int first = columns.first[static_cast<std::size_t>(column)];
            const float* weight =
                &columns.weights[static_cast<std::size_t>(column * columns.stride)];
            const int taps = std::min(columns.stride, picture.width - first);
            for (int tap = 0; tap < taps; ++tap) {
                const std::uint32_t pixel = picture.at(first + tap, row);
                out[0] += weight[tap] * static_cast<float>(pixel >> 16 & 0xFF);
                out[1] += weight[tap] * static_cast<float>(pixel >> 8 & 0xFF);
                out[2] += weight[tap] * static_cast<float>(pixel & 0xFF);
            }
        }
    }

    // Then down.
    Image scaled{visible.width, visible.height,
                 std::vector<std::uint32_t>(static_cast<std::size_t>(visible.width) *
                                            static_cast<std::size_t>(visible.height))};
    std::vector<float> sum(rowFloats);
    for (int row = 0; row < visible.height; ++row) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        const int first = rows.first[static_cast<std::size_t>(row)];
        const float* weight = &rows.weights[static_cast<std::size_t>(row * rows.stride)];
        const int taps = std::min(rows.stride, picture.height - first);
        for (int tap = 0; tap < taps; ++tap) {
            const float* in = &across[static_cast<std::size_t>(first + tap - firstRow) * rowFloats];
            for (std::size_t i = 0; i < rowFloats; ++i) sum[i] += weight[tap] * in[i];
        }
        for (int column = 0; column < visible.width; ++column) {
            const float* rgb = &sum[static_cast<std::size_t>(column) * 3];
            scaled.at(column, row) = std::uint32_t{toByte(rgb[0])} << 16 |
                                     std::uint32_t{toByte(rgb[1])} << 8 | toByte(rgb[2]);
        }
    }
    return scaled;
}

}  // namespace quillora::desktop
