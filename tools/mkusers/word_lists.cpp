/*
 * Holds the fixed texts that the record generator picks by computed index, so the order of each
 * table shapes the output as much as its words: moving or replacing an entry changes the bytes a
 * seed gives. The header has to come first, because its extern declarations give these const
 * arrays external linkage. A list shorter than its declared count still compiles and ends in empty
 * texts.
 */
#include "word_lists.h"

namespace ranklist::mkusers {

// A pair number modulo 64 picks from here and its quotient by 64 picks from kLastNames: pair 130
// gives 2 and 2, "Susan Bancroft". Generated names stay unique only while neither list repeats an
// entry.
const std::array<std::string_view, kFirstNameCount> kFirstNames = {
    "Mary",    "Linda",   "Susan",   "Karen",   "Donna",   "Carol",  "Sandra",  "Sharon",
    "Deborah", "Cynthia", "Brenda",  "Pamela",  "Teresa",  "Janet",  "Diane",   "Joyce",
    "Gloria",  "Rita",    "Wanda",   "Tammy",   "Kelly",   "Lori",   "Tina",    "Dawn",
    "Heidi",   "Wendy",   "Paula",   "Rhonda",  "Vicki",   "Nancy",  "Laura",   "Ellen",
    "Robert",  "David",   "Richard", "Thomas",  "Charles", "Daniel", "Mark",    "Steven",
    "Kevin",   "Brian",   "Gary",    "Jeffrey", "Scott",   "Eric",   "Gregory", "Dennis",
    "Larry",   "Randy",   "Keith",   "Wayne",   "Roger",   "Terry",  "Glenn",   "Craig",
    "Todd",    "Dale",    "Duane",   "Curtis",  "Norman",  "Marvin", "Lyle",    "Vernon",
};

// A 7-letter first name, a blank, "K. " and 12 letters from here make 23 characters, before the
// number that tells later layers apart. Longer entries could push that number past the field's
// end, where it is cut.
const std::array<std::string_view, kLastNameCount> kLastNames = {
    "Abernathy",   "Ashworth",    "Bancroft",    "Barlowe",   "Beckwith",   "Bellamy",
    "Birchfield",  "Blackwood",   "Bramley",     "Brennan",   "Burkhart",   "Calloway",
    "Carmody",     "Castellano",  "Chadwick",    "Colquitt",  "Corrigan",   "Crandall",
    "Dalrymple",   "Delacroix",   "Donnelly",    "Drummond",  "Dunleavy",   "Eckhardt",
    "Ellsworth",   "Eskridge",    "Fairweather", "Fenwick",   "Fennimore",  "Galloway",
    "Garrick",     "Gilchrist",   "Goodwin",     "Greaves",   "Halvorsen",  "Hartwell",
    "Hathaway",    "Hennessey",   "Hightower",   "Holloway",  "Honeycutt",  "Iverson",
    "Jessup",      "Kavanagh",    "Kessler",     "Kilgore",   "Kincaid",    "Kowalski",
    "Lachance",    "Langford",    "Larkin",      "Lindqvist", "Lockhart",   "Lundgren",
    "MacAllister", "Maddox",      "Mallory",     "Marchetti", "McCready",   "Merriweather",
    "Montague",    "Mulvaney",    "Nakamura",    "Northcott", "Okafor",     "Ormsby",
    "Ostrowski",   "Pemberton",   "Pendleton",   "Prewitt",   "Quimby",     "Radley",
    "Rasmussen",   "Redfield",    "Rinaldi",     "Rutledge",  "Sandoval",   "Schroeder",
    "Seaborn",     "Shackleford", "Sinclair",    "Slattery",  "Southwick",  "Stanhope",
    "Sutcliffe",   "Tillman",     "Treadwell",   "Underhill", "Vandermeer", "Vasquez",
    "Waverly",     "Whitcomb",    "Wilhelm",     "Winslow",   "Woodruff",   "Zielinski",
};

// Area codes are text because they are copied as they stand to the front of the phone field. The
// draw for callers from elsewhere covers the whole table, home town included.
const std::array<Town, kTownCount> kTowns = {{
    {"Springfield, IL", "217"},    {"Dayton, OH", "937"},      {"Boise, ID", "208"},
    {"Tulsa, OK", "918"},          {"Fresno, CA", "559"},      {"Spokane, WA", "509"},
    {"Akron, OH", "330"},          {"Madison, WI", "608"},     {"Lubbock, TX", "806"},
    {"Duluth, MN", "218"},         {"Peoria, IL", "309"},      {"Macon, GA", "478"},
    {"Erie, PA", "814"},           {"Billings, MT", "406"},    {"Bangor, ME", "207"},
    {"Topeka, KS", "785"},         {"Roanoke, VA", "540"},     {"Mobile, AL", "251"},
    {"Reno, NV", "775"},           {"Fargo, ND", "701"},       {"Eugene, OR", "541"},
    {"Asheville, NC", "828"},      {"Flagstaff, AZ", "928"},   {"Cedar Rapids, IA", "319"},
    {"Grand Junction, CO", "970"}, {"Sioux Falls, SD", "605"}, {"Chattanooga, TN", "423"},
    {"Kalamazoo, MI", "269"},      {"Terre Haute, IN", "812"}, {"Las Cruces, NM", "575"},
    {"Burlington, VT", "802"},     {"Little Rock, AR", "501"},
}};

// An alias joins two to four of these, repeats allowed, giving 4 to 8 letters before its optional
// number.
const std::array<std::string_view, kSyllableCount> kSyllables = {
    "BA", "BE", "DO", "FI", "GA", "KE", "KO", "LA", "LI", "LU", "MA", "MI", "MO", "NA", "NE", "NO",
    "PA", "PE", "RA", "RI", "RO", "RU", "SA", "SE", "SO", "TA", "TI", "TO", "VA", "VE", "ZA", "ZO",
};

}  // namespace ranklist::mkusers
