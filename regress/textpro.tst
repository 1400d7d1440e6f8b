; Text processing on a help file that the program writes itself: the file
; is fetched, its entries are found along a path of menus by prefix, the
; current menu carries over from one call to the next, and every text is
; read from the file again when it is shown.
(open "notes.hlp" hf "w")
(printout hf "1MBEGIN-ENTRY-ROOT" crlf "The root menu." crlf "END-ENTRY" crlf)
(printout hf "2IBEGIN-ENTRY-FIRST" crlf "First topic." crlf "END-ENTRY" crlf)
(printout hf "2MBEGIN-ENTRY-SECTION" crlf "A section." crlf "END-ENTRY" crlf)
(printout hf "3IBEGIN-ENTRY-DEEP" crlf "Deep topic," crlf "$$ two lines." crlf "END-ENTRY" crlf)
(close hf)
(fetch "notes.hlp")
(print-region t "notes.hlp" root first)
(get-region "notes.hlp" sec de)
(get-region "notes.hlp" ^)
(get-region "notes.hlp" nothing-here)
(toss "notes.hlp")
(toss "notes.hlp")
(get-region "notes.hlp" root)
(fetch "notes.hlp")
(fetch "notes.hlp")
(remove "notes.hlp")
(print-region t "notes.hlp" root)
(toss "notes.hlp")
