# Fetching Debian source packages with `apt-get source` through an apt configuration private to a
# folder of the build: the machine's own apt set-up is never changed. Sourced by the scripts that
# need it; defines debian_sources.

# The mirrors the machine already uses (one-line and deb822 lists alike), as deb-src entries.
debian_mirror_lines() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk '$1 == "deb" { $1 = "deb-src"; print }' "$file" | grep -E 'debian(-security)?/? ' || true
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
            {
                uris = suites = comps = keys = ""
                for (i = 1; i <= NF; ++i) {
                    if ($i ~ /^URIs:/) uris = substr($i, 6)
                    if ($i ~ /^Suites:/) suites = substr($i, 8)
                    if ($i ~ /^Components:/) comps = substr($i, 12)
                    if ($i ~ /^Signed-By:/) keys = substr($i, 11)
                }
                if (uris !~ /debian/) next
                n = split(uris, u, " "); m = split(suites, s, " ")
                gsub(/^ +/, "", keys)
                for (a = 1; a <= n; ++a) for (b = 1; b <= m; ++b)
                    print "deb-src" (keys != "" ? " [signed-by=" keys "]" : "") " " u[a] " " s[b] " " comps
            }' "$file"
    done
}

# debian_sources APT_DIR DEST_DIR PACKAGE=VERSION...: unpacks each source package into DEST_DIR,
# reading the source lists into APT_DIR first.
debian_sources() {
    local apt_dir dest
    apt_dir=$(realpath -m "$1") dest=$(realpath -m "$2")
    shift 2
    mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$dest"
    debian_mirror_lines >"$apt_dir/sources.list"
    [ -s "$apt_dir/sources.list" ] || { echo "debian-sources: no Debian mirror found in /etc/apt" >&2; return 1; }
    local options=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=root")
    echo "debian-sources: reading the source lists"
    apt-get -qq "${options[@]}" update
    (cd "$dest" && apt-get -qq "${options[@]}" source "$@" >/dev/null)
}
