# Area list entries of three lines: name 1-14, size 19-28, date 29-36, description 39-78 on the
# first and second lines, keywords on the third, the descriptions made of a few common words.
#   awk -v entries=N -v seed=S -f area_list_entries.awk
BEGIN {
  srand(seed)
  split("ZIP ARJ LZH EXE TXT GIF COM DOC", exts, " ")
  split("game chess star maze tank space trek board puzzle arcade utility disk copy menu editor paint font sound music modem", words, " ")
  chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
  for (i = 0; i < entries; i++) {
    len = 3 + int(rand() * 6); n = ""
    for (j = 0; j < len; j++) n = n substr(chars, 1 + int(rand() * 36), 1)
    d1 = ""; while (length(d1) < 34) d1 = d1 words[1 + int(rand() * 20)] " "
    d2 = ""; while (length(d2) < 34) d2 = d2 words[1 + int(rand() * 20)] " "
    printf "%-14s    %10d%02d-%02d-%02d  %-40s\r\n", n "." exts[1 + int(rand() * 8)], int(rand() * 2000000),
      1 + int(rand() * 12), 1 + int(rand() * 28), 88 + int(rand() * 8), substr(d1, 1, 40)
    printf "%36s| %-40s\r\n", "", substr(d2, 1, 40)
    printf "    Keywords: %s %s\r\n", toupper(words[1 + int(rand() * 20)]), toupper(words[1 + int(rand() * 20)])
  }
}
