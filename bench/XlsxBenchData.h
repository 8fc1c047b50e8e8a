/*
 * Builds the write benchmark's rows deterministically. MakePool fills a fixed pool from its own
 * seeded TRng, and TGenerator::Row draws each row's numbers, three pool picks and a date text from
 * a second TRng seeded 42. Because the id feeds only the first column, rows repeat between runs
 * only when Row is called the same number of times in the same order. ParseArgs reads the command
 * line that the write benchmarks share.
 */
#pragma once
// The synthetic table of the .xlsx write benchmark: N rows x 10 columns
// (ID, N1, N2, N3 integers; R1, R2 decimals; S1, S2, S3 short texts from a
// pool of 50,000; D1 a date text), the same on every run.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace xlsxbench {

struct TRng {
    std::uint64_t S;
    explicit TRng(std::uint64_t seed) : S(seed) {}
    // Each call advances S by a fixed odd step and scrambles the sum with two xor-shift
    // multiplies, so the sequence depends only on the seed.
    std::uint64_t Next() {
        std::uint64_t z = (S += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    // Both ends are inclusive: Range(8, 24) takes Next() modulo 17.
    std::int64_t Range(std::int64_t lo, std::int64_t hi) { return lo + static_cast<std::int64_t>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }
};

constexpr int kCols = 10;
constexpr int kPool = 50000;
inline const char* const kHeader[kCols] = {"ID", "N1", "N2", "N3", "R1", "R2", "S1", "S2", "S3", "D1"};

inline std::vector<std::string> MakePool() {
    TRng rng(20240601);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789     ";
    std::vector<std::string> pool;
    pool.reserve(kPool);
    for (int i = 0; i < kPool; ++i) {
        int len = static_cast<int>(rng.Range(8, 24));
        std::string s;
        for (int k = 0; k < len; ++k) s += alphabet[rng.Next() % (sizeof alphabet - 1)];
        // This applies at indexes 0, 997, 1994 and so on. The string holds at least 8 characters
        // here, and the trims below cannot reach the trailing "&<".
        if (i % 997 == 0) s = s.substr(0, s.size() - 2) + "&<";  // a few need XML escapes
        while (!s.empty() && s.front() == ' ') s.erase(0, 1);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        // Trimming can leave fewer than 8 characters, and padding restores 8, so every entry is 8
        // to 24 long.
        if (s.size() < 8) s += std::string(8 - s.size(), 'x');
        pool.push_back(s);
    }
    return pool;
}

// One row's values: numbers in Num[0..5], texts in Text[0..3] (S1, S2, S3, D1).
struct TRow {
    double Num[6];
    // These point into the generator's pool and stay valid only while that TGenerator lives. D1
    // goes to Date.
    const std::string* Text[3];
    char Date[32];
};

class TGenerator {
public:
    TGenerator() : FPool(MakePool()), FRng(42) {}
    void Row(std::int64_t id, TRow& r) {
        r.Num[0] = static_cast<double>(id);
        r.Num[1] = static_cast<double>(FRng.Range(0, 999));
        r.Num[2] = static_cast<double>(FRng.Range(-1000000, 1000000));
        r.Num[3] = static_cast<double>(FRng.Range(0, 1000000000000ll));
        r.Num[4] = std::round((FRng.Uniform() * 2e6 - 1e6) * 100) / 100;
        int dec = static_cast<int>(FRng.Range(2, 4));
        double scale = std::pow(10.0, dec);
        // With dec 3 the scale is 1000, so a draw of 1234.56789 is stored as 1234.568.
        r.Num[5] = std::round((FRng.Uniform() * 2e4 - 1e4) * scale) / scale;
        r.Text[0] = &FPool[FRng.Next() % kPool];
        double u = FRng.Uniform();
        // Cubing skews S2 toward the start of the pool: u below 0.5, which is half the rows, lands
        // below index 6250.
        r.Text[1] = &FPool[std::min<int>(kPool - 1, static_cast<int>(kPool * u * u * u))];
        r.Text[2] = &FPool[FRng.Next() % kPool];
        // 2000-01-01 .. 2024-12-31 to the second
        std::int64_t secs = FRng.Range(0, 788918399);
        // For example, secs 90000 gives days 1 and rem 3600, which the loops below format as
        // "2000-01-02 01:00:00".
        std::int64_t days = secs / 86400, rem = secs % 86400;
        int y = 2000;
        for (;;) {
            int len = (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
            if (days < len) break;
            days -= len;
            ++y;
        }
        static const int mdays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int m = 0;
        for (;; ++m) {
            int len = mdays[m] + (m == 1 && (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 1 : 0);
            if (days < len) break;
            days -= len;
        }
        std::snprintf(r.Date, sizeof r.Date, "%04d-%02d-%02d %02d:%02d:%02d", y, m + 1, static_cast<int>(days) + 1,
                      static_cast<int>(rem / 3600), static_cast<int>(rem / 60 % 60), static_cast<int>(rem % 60));
    }

private:
    std::vector<std::string> FPool;
    TRng FRng;
};

// rows and out keep their incoming values unless they are given. The function returns false on an
// unknown argument, on a flag at the end without its value, on --constant-memory when no pointer
// is passed, on a row count that is not positive (atol gives 0 for non-numbers), or on an empty
// output path.
inline bool ParseArgs(int argc, char** argv, long& rows, std::string& out, bool* constantMemory = nullptr) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--rows" && i + 1 < argc) rows = std::atol(argv[++i]);
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--constant-memory" && constantMemory) *constantMemory = true;
        else return false;
    }
    return rows > 0 && !out.empty();
}

}  // namespace xlsxbench
