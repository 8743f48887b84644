# One case's table from times.tsv (case, mode, name, round, ms, cpu_ms), of
# the column col (5: wall ms, 6: processor ms); round 0 is the
# warm-up. names: the programs in order; the first `ours` are ours, the rest
# the peers whose fastest median is the yardstick.
function median(list, n,    i, j, v) {
    for (i = 2; i <= n; ++i) {
        v = list[i]
        for (j = i - 1; j >= 1 && list[j] > v; --j)
            list[j + 1] = list[j]
        list[j + 1] = v
    }
    return n % 2 ? list[(n + 1) / 2] : (list[n / 2] + list[n / 2 + 1]) / 2
}
$1 == c && $4 > 0 {
    key = $3 SUBSEP $2
    if ($col == "fail" || $col == "" || $col < 0) {
        ++fails[key]
    } else {
        times[key, ++count[key]] = $col
    }
}
END {
    n = split(names, name, " ")
    split("cold warm", modes, " ")
    for (i = 1; i <= n; ++i) {
        for (m = 1; m <= 2; ++m) {
            key = name[i] SUBSEP modes[m]
            if (!count[key])
                continue
            split("", list)
            for (k = 1; k <= count[key]; ++k)
                list[k] = times[key, k] + 0
            med[key] = median(list, count[key])
            lo = list[1]
            hi = list[count[key]]
            range[key] = sprintf("%d (%d-%d)", med[key], lo, hi)
            if (i > ours && (!(modes[m] in best) || med[key] < best[modes[m]]))
                best[modes[m]] = med[key]
        }
    }
    printf "%-12s %-26s %6s   %-26s %6s\n", "", "cold", "ratio", "warm", "ratio"
    for (i = 1; i <= n; ++i) {
        line = sprintf("%-12s", name[i])
        for (m = 1; m <= 2; ++m) {
            key = name[i] SUBSEP modes[m]
            cell = count[key] ? range[key] : "no result"
            if (fails[key])
                cell = cell sprintf(" %d failed", fails[key])
            ratio = count[key] && (modes[m] in best) ? sprintf("%.2f", med[key] / best[modes[m]]) : "-"
            line = line sprintf(" %-26s %6s  ", cell, ratio)
        }
        print line
    }
}
