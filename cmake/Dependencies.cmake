# Every dependency comes from a Debian package installed by scripts/setup.
find_package(Threads REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets Svg Network DBus Test)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
find_package(SQLite3 REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(simdjson 3.0 REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
# Howard Hinnant's date/tz, built on Debian to read the system's tz database (USE_OS_TZDB).
find_package(date 3 REQUIRED)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
find_package(uriparser REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(SPNG REQUIRED IMPORTED_TARGET spng)
pkg_check_modules(DEFLATE REQUIRED IMPORTED_TARGET libdeflate)
# Inflates screenshots a batch of rows at a time (libdeflate has no streaming interface).
pkg_check_modules(ISAL REQUIRED IMPORTED_TARGET libisal)
# The X session manager's protocol (XSMP) over ICE: the end of a desktop session.
pkg_check_modules(SESSION_MANAGEMENT REQUIRED IMPORTED_TARGET sm ice)
# The frames the desktop publishes for Tavlen's windows, read from the X server that Qt's platform talks to.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
if(TAVLEN_TESTS)
    find_package(GTest REQUIRED)
endif()
# Loopback HTTP servers in place of the model providers, for tests and benchmarks.
if(TAVLEN_TESTS OR TAVLEN_BENCH)
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(TAVLEN_BENCH)
    find_package(benchmark REQUIRED)
endif()
