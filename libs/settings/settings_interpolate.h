#pragma once

#include <QString>

#include <functional>

namespace settings {

// Resolves "%(name)s" references and "%%" in `value`, the value of `key` in `section`.
// `lookup` gives the raw value of a key of the same section (false when missing).
// References inside referenced values are resolved too, ten levels deep at most. A result
// longer than max_interpolated_length characters is refused (settings::Error naming the key).
inline constexpr qsizetype max_interpolated_length = 1 << 20;
using KeyLookup = std::function<bool(const QString& name, QString& value)>;
QString interpolate(const QString& section, const QString& key, const QString& value,
                    const KeyLookup& lookup);

// Throws when `value` holds a "%" that is neither "%%" nor a "%(name)s" reference.
void check_percent_syntax(const QString& section, const QString& key, const QString& value);

}  // namespace settings
