# Shared by the browser tests and the browser benchmark (sourced, POSIX sh):
#   web_tools_ready ROOT CHROMIUM  node, npm, python3 and the browser are
#                                  there, and playwright-core is installed in
#                                  ROOT/tests/web as its lock file pins it
#   web_site_start SITE WORK [SCRIPTS]
#                                  serves SITE (and SCRIPTS under tests/) on a
#                                  free port of 127.0.0.1; sets web_url and
#                                  web_server (its process id)
#   web_site_stop                  ends that server

web_tools_ready() {
    for tool in node npm python3; do
        command -v $tool > /dev/null || { echo "$tool is not installed (make deps-web)" >&2; return 1; }
    done
    [ -x "$2" ] || { echo "no Chromium at $2 (make deps-web)" >&2; return 1; }
    # npm ci again only when the lock file changed since the last install;
    # it never downloads a browser.
    if ! cmp -s "$1/tests/web/package-lock.json" "$1/tests/web/node_modules/.installed-lock.json" 2> /dev/null; then
        (cd "$1/tests/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error) || return 1
        cp "$1/tests/web/package-lock.json" "$1/tests/web/node_modules/.installed-lock.json"
    fi
}

web_server=""
web_url=""
web_site_start() {
    mkdir "$2/site"
    for entry in "$1"/* "$1"/.[!.]*; do
        [ -e "$entry" ] && ln -s "$entry" "$2/site/"
    done
    [ -n "${3:-}" ] && ln -s "$3" "$2/site/tests"
    python3 -u "$web_tools/serve_web.py" "$2/site" 0 > "$2/server.txt" 2>&1 &
    web_server=$!
    for _ in $(seq 100); do
        web_url=$(sed -n 's/^serving .* on \(http:[^ ]*\)$/\1/p' "$2/server.txt")
        [ -n "$web_url" ] && return 0
        kill -0 "$web_server" 2> /dev/null || break
        sleep 0.1
    done
    echo "the site could not be served:" >&2
    cat "$2/server.txt" >&2
    return 1
}

web_site_stop() {
    if [ -n "$web_server" ]; then
        kill "$web_server" 2> /dev/null || true
        wait "$web_server" 2> /dev/null || true
        web_server=""
    fi
}
