#pragma once

#include <QString>

#include <cstring>
#include <string>

// Jet's values as the program keeps them: moments, singles, replication ids
// and texts.

namespace kx::jet::detail {

// How a field of the program's schema keeps a Jet moment.
enum class MomentForm { Days, Date, Time, DateTime, ByValue };

// A Jet moment `days` (an SQL expression) in a given form.
std::string momentSql(MomentForm form, const std::string& days);
// The text momentSql gives for a moment, worked out without the engine;
// false past the years 1000 to 9998, left to the engine.
bool momentText(MomentForm form, double days, std::string& out);
// How a Jet moment is kept in a field, by the field's type and name.
MomentForm momentForm(const QString& field, const QString& fieldType);
// The same as typedValue, in SQL over a column of the copy.
QString typedExpression(const QString& column, const QString& rawType, const QString& field, const QString& fieldType);

// The type the copy declares for a column of a Jet type.
const char* declaredType(int t);
double shortestSingle(float x);
std::string guidText(const unsigned char* p);
bool compressedLatin1(const unsigned char* p, int size, std::string& out);

template <class T>
T rawAt(const unsigned char* page, int start)
{
    T v;
    std::memcpy(&v, page + start, sizeof v);
    return v;
}

}  // namespace kx::jet::detail
