# Catalogue lines in the fixed columns: name 1-8, extension 10-12, size 13-23, then date and remark.
#   awk -v lines=N -v seed=S [-v hits_every=K] -f catalogue_lines.awk
# With hits_every, every K-th line has the extension HIT, which no other line has.
BEGIN {
  srand(seed)
  split("ZIP ARJ LZH EXE TXT GIF COM DOC", exts, " ")
  chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_"
  for (i = 0; i < lines; i++) {
    len = 3 + int(rand() * 6); n = ""
    for (j = 0; j < len; j++) n = n substr(chars, 1 + int(rand() * 37), 1)
    ext = (hits_every && i % hits_every == 0) ? "HIT" : exts[1 + int(rand() * 8)]
    printf "%-8s %-3s%11d  %02d-%02d-%02d  %02d:%02d%s  checked by sysop\r\n", n, ext,
      int(rand() * 2000000), 1 + int(rand() * 12), 1 + int(rand() * 28), 88 + int(rand() * 8),
      1 + int(rand() * 12), int(rand() * 60), (rand() < 0.5 ? "a" : "p")
  }
}
