# Sourced by the bench scripts. start_app_standin starts a stand-in desktop app
# holding 300 MB (as any browser does), so the Overview's Top App Memory card
# shows its rows as on a user's desktop, and prints its process id.
start_app_standin() {
  python3 -c 'import time; kept = b"x" * (300 << 20); time.sleep(1e9)' >/dev/null 2>&1 &
  echo $!
}
