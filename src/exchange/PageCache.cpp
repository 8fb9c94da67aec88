#include "exchange/PageCache.h"

namespace kx {

namespace {
constexpr qint64 kKibibytes = -64 * 1024;  // negative: a size in KiB, not in pages
}

ImportPageCache::ImportPageCache(const Database& db)
    : db_(db), before_(db.scalar(QStringLiteral("PRAGMA cache_size")).toLongLong())
{
    db_.exec(QStringLiteral("PRAGMA cache_size = %1").arg(kKibibytes));
}

ImportPageCache::~ImportPageCache()
{
    try {
        db_.exec(QStringLiteral("PRAGMA cache_size = %1").arg(before_));
    } catch (const DbError&) {
        // The connection keeps the larger cache: slower to give back, nothing lost.
    }
}

}  // namespace kx
