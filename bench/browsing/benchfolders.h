#pragma once

#include <QString>

// Scratch folders of generated pictures shared by the browsing benchmarks;
// each is made on first use and kept for later runs.
namespace BenchFolders {
// How many photos: LV_BENCH_PICTURES, else 1000.
int pictureCount();
QString scratch();
// pictureCount() 12-megapixel JPEGs.
QString photoFolder();
// count tiny PNGs.
QString smallFolder(int count);
}
