// Reads a positive list through the module's header alone, with no Qt and no OpenCV in the
// program, as Brix Vestrel does: the bytes the writer makes come back as the same rows.
#include "formats/PositiveList.h"

#include <cstdio>
#include <sstream>

int main()
{
    using namespace positivelist;
    const std::vector<Row> rows = {{"/img/a.png", markingText({{1, 2, 3, 4}})}, {"/img/b.png", ""}};
    std::istringstream in(buildFile(rows));
    RowReader reader(in);
    ListRow row;
    int seen = 0;
    bool ok = true;
    while (reader.next(row)) {
        ok = ok && row.path == rows[seen].path;
        ok = ok && (seen == 0 ? row.kind == RowKind::Marked && row.regions == std::vector<Region>{{1, 2, 3, 4}}
                              : row.kind == RowKind::NotAnnotated);
        ++seen;
    }
    ok = ok && seen == 2 && !reader.failed();
    std::printf("%d passed, %d failed\n", ok ? 1 : 0, ok ? 0 : 1);
    return ok ? 0 : 1;
}
