#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace kx {

// RFC 4180 text: fields separated by commas, quoted with double quotes when
// they hold a comma, quote or line break. An empty unquoted field reads as
// Null, a quoted empty field as the empty string.
QList<QVariantList> parseCsv(const QString& text);

}  // namespace kx
