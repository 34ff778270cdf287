#!/bin/sh
# The browser tests: the site of BUILD_WEB driven in the machine's Chromium.
#   tools/test_web.sh BUILD_WEB NATIVE_BUILD
# playwright-core comes from npm into tests/web/node_modules, exactly as
# tests/web/package-lock.json pins it (npm ci), and downloads no browser of
# its own. The site is served on a free port of 127.0.0.1 with the tests'
# scripts beside it under tests/; each tests/web/*.test.mjs runs with the
# site's address and prints each case with its result. Exits non-zero when
# any case fails.
set -eu

if [ $# -ne 2 ]; then
    echo "usage: $0 BUILD_WEB NATIVE_BUILD" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
site=$(cd "$1/site" && pwd)
native=$(cd "$2" && pwd)
tests="$root/tests/web"
chromium=${KOR_CHROMIUM:-/usr/bin/chromium}

for tool in node npm python3; do
    command -v $tool > /dev/null || { echo "test-web: $tool is not installed (make deps-web)" >&2; exit 1; }
done
[ -x "$chromium" ] || { echo "test-web: no Chromium at $chromium (make deps-web)" >&2; exit 1; }
[ -x "$native/korvaden" ] && [ -d "$native/demo" ] || { echo "test-web: $native has no korvaden and demo/" >&2; exit 1; }

# npm ci again only when the lock file changed since the last install.
if ! cmp -s "$tests/package-lock.json" "$tests/node_modules/.installed-lock.json" 2> /dev/null; then
    (cd "$tests" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    cp "$tests/package-lock.json" "$tests/node_modules/.installed-lock.json"
fi

# What is served: the site's own files, and the scripts under tests/.
work=$(mktemp -d "${TMPDIR:-/tmp}/korvaden-test-web.XXXXXX")
server=""
cleanup() {
    if [ -n "$server" ]; then kill "$server" 2> /dev/null || true; wait "$server" 2> /dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
mkdir "$work/site"
for entry in "$site"/* "$site"/.[!.]*; do
    [ -e "$entry" ] && ln -s "$entry" "$work/site/"
done
ln -s "$tests/scripts" "$work/site/tests"

python3 -u "$root/tools/serve_web.py" "$work/site" 0 > "$work/server.txt" 2>&1 &
server=$!
url=""
for _ in $(seq 100); do
    url=$(sed -n 's/^serving .* on \(http:[^ ]*\)$/\1/p' "$work/server.txt")
    [ -n "$url" ] && break
    kill -0 "$server" 2> /dev/null || break
    sleep 0.1
done
if [ -z "$url" ]; then
    echo "test-web: the site could not be served:" >&2
    cat "$work/server.txt" >&2
    exit 1
fi
echo "test-web: $site on $url"

failed=0
for test in "$tests"/*.test.mjs; do
    echo "== $(basename "$test")"
    if ! KOR_NATIVE_BUILD="$native" KOR_CHROMIUM="$chromium" KOR_WEB_ACTUAL="$(cd "$1" && pwd)/test-web-actual" \
        node "$test" "$url"; then
        failed=1
    fi
done
if [ $failed -ne 0 ]; then
    echo "test-web: FAILED"
    exit 1
fi
echo "test-web: all passed"
