#include "WindowOptions.h"

#include <QCommandLineParser>
#include <charconv>
#include <limits>
#include <string>

namespace kelvane {

namespace {

const QString SeedAccepts =
    QStringLiteral("a whole number from 0 to %1").arg(std::numeric_limits<std::uint32_t>::max());

// Digits only: no sign, no spaces, no base prefix, nothing after the number.
std::optional<std::uint32_t> WholeSeed(const QString& text) {
    const std::string digits = text.toStdString();
    std::uint32_t value = 0;
    const char* const end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value);
    if (digits.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

// "--seed" as the last argument: the parser reports no value and no option.
bool SeedWithoutValue(const QStringList& arguments) {
    return !arguments.isEmpty() && arguments.back() == QStringLiteral("--seed");
}

}  // namespace

WindowOptions WindowOptions::Read(const QStringList& arguments) {
    QCommandLineParser parser;
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    const QCommandLineOption seed(QStringLiteral("seed"), {}, QStringLiteral("N"));
    const QCommandLineOption graph(QStringLiteral("graph"));
    parser.addOptions({help, version, seed, graph});
    // Unknown options (Qt's own among them) are no error here: the result is read anyway.
    parser.parse(arguments);

    WindowOptions options;
    options.help = parser.isSet(help);
    options.version = parser.isSet(version);
    options.graph = parser.isSet(graph);
    const QStringList seeds = parser.values(seed);
    if (seeds.size() > 1) {
        options.refusal =
            QStringLiteral("--seed is given %1 times; give it once").arg(seeds.size());
    } else if (seeds.size() == 1) {
        options.seed = WholeSeed(seeds.front());
        if (!options.seed) {
            options.refusal =
                QStringLiteral("--seed takes %1, not '%2'").arg(SeedAccepts, seeds.front());
        }
    } else if (SeedWithoutValue(arguments)) {
        options.refusal = QStringLiteral("--seed needs a value: %1").arg(SeedAccepts);
    }
    return options;
}

}  // namespace kelvane
