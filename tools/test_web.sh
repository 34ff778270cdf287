#!/bin/sh
# The browser tests: the site of BUILD_WEB driven in the machine's Chromium.
#   tools/test_web.sh BUILD_WEB NATIVE_BUILD
# playwright-core comes from npm into tests/web/node_modules, exactly as
# tests/web/package-lock.json pins it (npm ci), and downloads no browser of
# its own. The site is served on a free port of 127.0.0.1 with the tests'
# scripts beside it under tests/; each tests/web/*.test.mjs runs with the
# site's address and prints each case with its result. Exits non-zero when
# any case fails. KOR_WEB_ONLY=TEXT runs only the cases whose names hold it.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_WEB NATIVE_BUILD" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
web_tools="$root/tools"
. "$web_tools/web_site.sh"
build_web=$(cd "$1" && pwd)
native=$(cd "$2" && pwd)
chromium=${KOR_CHROMIUM:-/usr/bin/chromium}
[ -f "$build_web/site/korvaden.js" ] || { echo "test-web: $build_web/site is not built (make web)" >&2; exit 1; }
[ -x "$native/korvaden" ] && [ -d "$native/demo" ] || { echo "test-web: $native has no korvaden and demo/" >&2; exit 1; }
web_tools_ready "$root" "$chromium" || exit 1

work=$(mktemp -d "${TMPDIR:-/tmp}/korvaden-test-web.XXXXXX")
trap 'web_site_stop; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
web_site_start "$build_web/site" "$work" "$root/tests/web/scripts" || exit 1
echo "test-web: $build_web/site on $web_url"

failed=0
for test in "$root"/tests/web/*.test.mjs; do
    echo "== $(basename "$test")"
    if ! KOR_NATIVE_BUILD="$native" KOR_CHROMIUM="$chromium" CHROMIUM="$chromium" \
        KOR_WEB_ACTUAL="$build_web/test-web-actual" KOR_SITE_DIR="$build_web/site" \
        node "$test" "$web_url" "$native"; then
        failed=1
    fi
done
if [ $failed -ne 0 ]; then
    echo "test-web: FAILED"
    exit 1
fi
echo "test-web: all passed"
