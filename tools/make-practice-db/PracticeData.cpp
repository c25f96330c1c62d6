/*
 * Fills a PracticeWriter either with the fixed tiny fixture rows or with a practice made up from a
 * seed. Both write companies first, then patients, then treatments, so every company number a
 * patient names and every account a treatment names has already been written. The generated
 * practice numbers companies from 1 and accounts from 1000, takes every random choice from one
 * Draw in turn, and remembers which patients have an insurer so that only their treatments can be
 * flagged.
 */
#include "PracticeData.h"

#include "fixtures/TinyPractice.h"

#include <array>
#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace quorvel::practicedb {

void writeTinyPractice(PracticeWriter& writer)
{
    namespace tiny = fixtures::tiny;
    // Fixture rows are copied as they stand, in the fixture's order.
    for (const tiny::Company& c : tiny::companies)
        writer.company(c.comNumber, c.name, c.address1, c.phone);
    for (const tiny::Patient& p : tiny::patients)
        writer.patient(p.accNumber, p.surname, p.firstName, p.comNumber, p.referral);
    for (const tiny::Treatment& t : tiny::treatments)
        writer.treatment(t.treatNumber, t.accNumber, {t.date.year, t.date.month, t.date.day}, t.chargeCents,
                         t.isHealthTreat, t.description);
}

namespace {

// Generated values index these lists by position or by draw, so reordering or resizing a list
// changes the data a given seed produces.
constexpr std::array companyPrefixes{"Albion",   "Beacon",    "Cedar",   "Crown",    "Evergreen",
                                     "Harbour",  "Keystone",  "Lantern", "Meridian", "Oakfield",
                                     "Pennine",  "Riverside", "Summit",  "Thistle",  "Unity",
                                     "Westgate", "Heritage",  "Kestrel", "Sterling", "Wessex"};
constexpr std::array companySuffixes{"Health", "Mutual", "Assurance", "Medical", "Care", "Insurance"};
constexpr std::array schemes{"Wellness Scheme", "Mutual Fund", "Health Trust", "Care Plan", "Medical Cover"};
constexpr std::array streets{"High Street", "Station Road",    "Church Lane", "Park Avenue",
                             "Mill Road",   "Victoria Street", "Queens Road", "Bridge Street"};
constexpr std::array towns{"Leeds", "York", "Bristol", "Exeter", "Norwich", "Chester", "Durham", "Bath"};
constexpr std::array surnames{"Smith",   "Jones",    "Taylor", "Brown",    "Williams", "Wilson",  "Johnson",
                              "Davies",  "Robinson", "Wright", "Thompson", "Evans",    "Walker",  "White",
                              "Roberts", "Green",    "Hall",   "Wood",     "Jackson",  "Clarke",  "Patel",
                              "Khan",    "Lewis",    "Murphy", "O'Brien",  "Hughes",   "Edwards", "Turner"};
constexpr std::array firstNames{"Oliver", "Amelia", "George", "Isla",   "Harry",  "Ava",    "Jack",
                                "Mia",    "Noah",   "Grace",  "Leo",    "Sophie", "Arthur", "Lily",
                                "Thomas", "Emily",  "James",  "Ella",   "Henry",  "Freya",  "Liam",
                                "Chloe",  "Ethan",  "Ruby",   "Samuel", "Zara",   "David",  "Anne"};
// GP referrals, one with a quote and one with a Windows-1252 byte (0xFC, u-umlaut).
constexpr std::array gps{"Dr Patel",
                         "Dr O'Neill",
                         "Dr Smith",
                         "Dr Williams",
                         "Dr Chen",
                         "Dr Okafor",
                         "Dr Evans",
                         "Dr Murphy",
                         "Dr Singh",
                         "Dr M\xFC"
                         "ller",
                         "Dr Fraser",
                         "Dr Kowalski",
                         "Dr Nguyen",
                         "Dr Reid",
                         "Dr Brennan",
                         "Dr Adeyemi"};
// A practice refers to more consultants than the benchmark ticks on one page (twenty values).
constexpr std::array consultants{"Mr Hughes (Ortho)",   "Ms Khan (Derm)",    "Mr Davies (Neuro)",
                                 "Miss Taylor (Rheum)", "Mr Ahmed (Spine)",  "Dr Lewis (Sports)",
                                 "Mr Grant (Cardio)",   "Ms Lee (Physio)",   "Dr Novak (Pain)",
                                 "Mr Shah (Hand)"};
constexpr std::array descriptions{"Initial assessment", "Physiotherapy session", "Sports massage",
                                  "Acupuncture",        "Hydrotherapy",          "Exercise class",
                                  "Follow-up review",   "Gait analysis"};

// Each call takes exactly one value from the engine, so the data depends on how many draws happen
// and in what order; adding or skipping a draw shifts every later row of the same seed.
class Draw {
public:
    explicit Draw(std::uint32_t seed) : engine_(seed) {}
    // A whole number in [0, count); the slight modulo bias does not matter for made-up data.
    int below(int count) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(count)); }
    // True for chance of the 100 equal outcomes: percent(85) holds when the draw is 0 to 84.
    bool percent(int chance) { return below(100) < chance; }
    template <typename Array> auto from(const Array& values) { return values[below(int(values.size()))]; }

private:
    std::mt19937 engine_;
};

} // namespace

void writeGeneratedPractice(PracticeWriter& writer, const PracticeSize& size, std::uint32_t seed)
{
    Draw draw(seed);

    // Names come from i alone, without draws. With 20 prefixes, i = 0 gives "Albion Health" and i
    // = 20 gives prefix 0 with suffix (20 + 1) % 6 = 3, "Albion Medical".
    for (int i = 0; i < size.companies; ++i) {
        const int prefixes = int(companyPrefixes.size());
        std::string name = std::string(companyPrefixes[i % prefixes]) + " " +
                           companySuffixes[(i + i / prefixes) % companySuffixes.size()];
        // The scheme cycles every five companies, and its number rises every forty: i = 45 gets
        // "Wellness Scheme 2".
        if (size.schemeNames)
            name += std::string(" ") + schemes[size_t(i) % schemes.size()] + " " + std::to_string(i / 40 + 1);
        const std::string address =
            std::to_string(1 + draw.below(200)) + " " + draw.from(streets) + ", " + draw.from(towns);
        // The phone is "01", three digits from 100 to 999, a space, then six digits from 100000 to
        // 999999.
        const std::string phone =
            "01" + std::to_string(100 + draw.below(900)) + " " + std::to_string(100000 + draw.below(900000));
        writer.company(i + 1, name.c_str(), address.c_str(), phone.c_str());
    }

    // "Dr Smith 1000", "Mr Jones 1001"...: a practitioner's name and number, each value its own.
    std::vector<std::string> referrals;
    // i % 3 is zero only for every third value, so i = 0 gives "Mr Smith 1000" and i = 1 gives "Dr
    // Jones 1001"; the number makes each value distinct even though surnames repeat after 28.
    for (int i = 0; i < size.referralValues; ++i)
        referrals.push_back(std::string(i % 3 ? "Dr " : "Mr ") + surnames[size_t(i) % surnames.size()] + " " +
                            std::to_string(1000 + i));

    const int firstAccount = 1000;
    std::vector<bool> insured(size_t(size.patients));
    for (int i = 0; i < size.patients; ++i) {
        std::optional<int> company;
        // Roughly 85 in 100 patients get an insurer, chosen uniformly from 1 to size.companies.
        if (draw.percent(85))
            company = 1 + draw.below(size.companies);
        insured[size_t(i)] = company.has_value();
        // Buckets: 0–54 a GP, 55–79 a consultant, 80–91 "Self", 92–96 NULL, and 97–99 an empty
        // string.
        const int kind = draw.below(100);
        const char* referral = kind < 55   ? draw.from(gps)
                               : kind < 80 ? draw.from(consultants)
                               : kind < 92 ? "Self"
                               : kind < 97 ? nullptr
                                           : "";
        // Every value is some patient's: the first patients take one each.
        if (i < int(referrals.size()))
            referral = referrals[size_t(i)].c_str();
        else if (!referrals.empty() && kind < 80)
            referral = referrals[size_t(draw.below(int(referrals.size())))].c_str();
        writer.patient(firstAccount + i, draw.from(surnames), draw.from(firstNames), company, referral);
    }

    using namespace std::chrono;
    const sys_days first = year{size.firstYear} / January / 1;
    const sys_days last = year{2024} / December / 31;
    // Inclusive day count: firstYear 2021 gives 365 + 365 + 365 + 366 = 1461 days.
    const int days = int((last - first).count()) + 1;
    for (int i = 0; i < size.treatments; ++i) {
        const int patient = draw.below(size.patients);
        const year_month_day date{first + std::chrono::days{draw.below(days)}};
        // There are 171 steps of 50 cents, from 3500 to 12000.
        const long long charge = 3500 + 50LL * draw.below(171); // 35.00 to 120.00
        // Uninsured patients always get '0', and percent is not drawn for them.
        const char flag = insured[size_t(patient)] && draw.percent(80) ? '1' : '0';
        // Treatments are numbered from 1, and the drawn patient index maps back to its account
        // number.
        writer.treatment(i + 1, firstAccount + patient,
                         {int(date.year()), int(unsigned(date.month())), int(unsigned(date.day()))}, charge,
                         flag, draw.from(descriptions));
    }
}

} // namespace quorvel::practicedb
