<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>ActiveJob</name>
    <message>
        <source>its work folder could not be made</source>
        <translation>sein Arbeitsordner konnte nicht angelegt werden</translation>
    </message>
</context>
<context>
    <name>AddFiles</name>
    <message>
        <source>%1 skipped: already in the list</source>
        <translation>%1 übersprungen: schon in der Liste</translation>
    </message>
    <message>
        <source>%1 skipped: not found</source>
        <translation>%1 übersprungen: nicht gefunden</translation>
    </message>
    <message>
        <source>Added 1 file</source>
        <translation>1 Datei hinzugefügt</translation>
    </message>
    <message>
        <source>Added %1 files</source>
        <translation>%1 Dateien hinzugefügt</translation>
    </message>
    <message>
        <source> Left out: %1</source>
        <translation> Ausgelassen: %1</translation>
    </message>
    <message>
        <source> Left out: %1 and %2 more</source>
        <translation> Ausgelassen: %1 und %2 weitere</translation>
    </message>
</context>
<context>
    <name>AddFolder</name>
    <message>
        <source>The folder %1 could not be listed: %2</source>
        <translation>Der Inhalt des Ordners %1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>path too long</source>
        <translation>Pfad zu lang</translation>
    </message>
    <message>
        <source>folder could not be read</source>
        <translation>Ordner nicht lesbar</translation>
    </message>
    <message>
        <source>name is not valid text</source>
        <translation>Name ist kein gültiger Text</translation>
    </message>
    <message>
        <source>name holds &quot;?&quot; or a control character</source>
        <translation>Name enthält „?“ oder ein Steuerzeichen</translation>
    </message>
</context>
<context>
    <name>Candidates</name>
    <message>
        <source>it would save only %1 %, less than the %2 % asked for</source>
        <translation>es würde nur %1 % sparen, weniger als die verlangten %2 %</translation>
    </message>
    <message>
        <source>kept the %1: Ghostscript&apos;s output would have lost them</source>
        <translation>%1 bewahrt: die Ausgabe von Ghostscript hätte sie verloren</translation>
    </message>
</context>
<context>
    <name>CliInputs</name>
    <message>
        <source>name is not valid text</source>
        <translation>Name ist kein gültiger Text</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>nicht gefunden</translation>
    </message>
</context>
<context>
    <name>CliOptions</name>
    <message>
        <source> or </source>
        <translation> oder </translation>
    </message>
    <message>
        <source>unknown option &apos;--%1&apos;</source>
        <translation>unbekannte Option &apos;--%1&apos;</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; takes no value</source>
        <translation>Option &apos;%1&apos; nimmt keinen Wert</translation>
    </message>
    <message>
        <source>option &apos;%1&apos; needs a value</source>
        <translation>Option &apos;%1&apos; braucht einen Wert</translation>
    </message>
    <message>
        <source>unknown option &apos;-%1&apos;</source>
        <translation>unbekannte Option &apos;-%1&apos;</translation>
    </message>
    <message>
        <source>option &apos;-%1&apos; needs a value</source>
        <translation>Option &apos;-%1&apos; braucht einen Wert</translation>
    </message>
    <message>
        <source>unknown preset &apos;%1&apos;: choose %2</source>
        <translation>unbekannte Voreinstellung &apos;%1&apos;: wählen Sie %2</translation>
    </message>
    <message>
        <source>option &apos;--dpi&apos; needs one to three resolutions from %1 to %2, as 150 or 150,150,300</source>
        <translation>Option &apos;--dpi&apos; braucht eine bis drei Auflösungen von %1 bis %2, etwa 150 oder 150,150,300</translation>
    </message>
    <message>
        <source>option &apos;--jpeg-quality&apos; needs a whole number from 1 to 100</source>
        <translation>Option &apos;--jpeg-quality&apos; braucht eine ganze Zahl von 1 bis 100</translation>
    </message>
    <message>
        <source>option &apos;--output&apos; needs a folder</source>
        <translation>Option &apos;--output&apos; braucht einen Ordner</translation>
    </message>
    <message>
        <source>the output folder&apos;s name is not valid text</source>
        <translation>der Name des Ausgabeordners ist kein gültiger Text</translation>
    </message>
    <message>
        <source>the suffix must not contain &apos;/&apos;</source>
        <translation>die Endung darf kein &apos;/&apos; enthalten</translation>
    </message>
    <message>
        <source>option &apos;--files-from&apos; needs a file, or - for standard input</source>
        <translation>Option &apos;--files-from&apos; braucht eine Datei, oder - für die Standardeingabe</translation>
    </message>
    <message>
        <source>option &apos;--min-saving&apos; needs a percentage from 0 to 100</source>
        <translation>Option &apos;--min-saving&apos; braucht einen Prozentwert von 0 bis 100</translation>
    </message>
    <message>
        <source>option &apos;--extension&apos; needs an extension such as pdf</source>
        <translation>Option &apos;--extension&apos; braucht eine Dateiendung wie pdf</translation>
    </message>
    <message>
        <source>option &apos;--jobs&apos; needs a whole number from 1 to 1024</source>
        <translation>Option &apos;--jobs&apos; braucht eine ganze Zahl von 1 bis 1024</translation>
    </message>
    <message>
        <source>option &apos;--timeout&apos; needs a whole number of seconds from 1 to %1</source>
        <translation>Option &apos;--timeout&apos; braucht eine ganze Zahl von Sekunden von 1 bis %1</translation>
    </message>
    <message>
        <source>no PATH given</source>
        <translation>kein PFAD angegeben</translation>
    </message>
    <message>
        <source>say where results go: -o DIR, --beside, or --in-place</source>
        <translation>geben Sie an, wohin die Ergebnisse sollen: -o ORDNER, --beside oder --in-place</translation>
    </message>
    <message>
        <source>-o and --in-place exclude each other</source>
        <translation>-o und --in-place schließen einander aus</translation>
    </message>
    <message>
        <source>--beside excludes -o and --in-place</source>
        <translation>--beside schließt -o und --in-place aus</translation>
    </message>
    <message>
        <source>--same-name with --beside would replace each input; use --in-place for that</source>
        <translation>--same-name mit --beside würde jede Eingabe ersetzen; nehmen Sie dafür --in-place</translation>
    </message>
    <message>
        <source>--suffix and --same-name go with -o or --beside, not with --in-place</source>
        <translation>--suffix und --same-name gehören zu -o oder --beside, nicht zu --in-place</translation>
    </message>
    <message>
        <source>--suffix and --same-name exclude each other</source>
        <translation>--suffix und --same-name schließen einander aus</translation>
    </message>
    <message>
        <source>--skip-existing and --overwrite exclude each other</source>
        <translation>--skip-existing und --overwrite schließen einander aus</translation>
    </message>
    <message>
        <source>--skip-existing goes with -o or --beside, not with --in-place</source>
        <translation>--skip-existing gehört zu -o oder --beside, nicht zu --in-place</translation>
    </message>
    <message>
        <source>--break-links goes with --in-place</source>
        <translation>--break-links gehört zu --in-place</translation>
    </message>
    <message>
        <source>-0 goes with --files-from</source>
        <translation>-0 gehört zu --files-from</translation>
    </message>
    <message>
        <source>Copyright (C) the Tollhaven developers.
License GPLv3+: GNU GPL version 3 or later &lt;https://gnu.org/licenses/gpl.html&gt;.
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
</source>
        <translation>Copyright (C) die Entwickler von Tollhaven.
Lizenz GPLv3+: GNU GPL Version 3 oder neuer &lt;https://gnu.org/licenses/gpl.html&gt;.
Dies ist freie Software: Sie dürfen sie ändern und weitergeben.
Es gibt KEINE GARANTIE, soweit das Gesetz es zulässt.
</translation>
    </message>
    <message>
        <source>%1: %2 (see &apos;%1 --help&apos;)
</source>
        <translation>%1: %2 (siehe &apos;%1 --help&apos;)
</translation>
    </message>
    <message>
        <source>option &apos;--target-size&apos; needs a size above 0 such as 10M: a number of bytes, or with K, M or G</source>
        <translation>Option &apos;--target-size&apos; braucht eine Größe über 0 wie 10M: eine Zahl von Bytes, oder mit K, M oder G</translation>
    </message>
    <message>
        <source>Usage: tollhaven-cli [OPTION]... -o DIR PATH...
  or:  tollhaven-cli [OPTION]... --beside PATH...
  or:  tollhaven-cli [OPTION]... --in-place PATH...
Make PDF files smaller with Ghostscript. A result is kept only when it is a
whole PDF with as many pages as its input, and it is never larger than the
input; files that need a password or cannot be read are reported and left
alone. Inputs are never changed, except with --in-place.

Each PATH is a file, or a folder that is walked with all its subfolders for
files with the extension (letter case ignored); links to folders inside it
are not followed.

Options:
  -p, --preset=WORD      Ghostscript preset: %1
                         (default: ebook)
      --dpi=COLOUR[,GREY[,MONO]]
                         bring images above these resolutions down to them,
                         on top of the preset (one number sets colour and
                         grey images; from %2 to %3)
      --jpeg-quality=Q   write colour and grey images as JPEG of quality Q
                         (1 to 100)
      --grey             turn every colour grey
      --target-size=SIZE make each result fit under SIZE (bytes, or with K, M
                         or G: 10M): up to 5 Ghostscript runs a file, with
                         images brought further down each time; a file that
                         cannot fit keeps its smallest result and says so
  -o, --output=DIR       write the results into DIR, made if missing; files
                         found in a folder keep their subfolders under DIR
      --suffix=TEXT      put TEXT before the extension of each result&apos;s name
                         (default: -reduced: a.pdf gives a-reduced.pdf)
      --same-name        give each result its input&apos;s name
      --beside           write each result into its input&apos;s own folder, under
                         its name with the suffix (a.pdf gives a-reduced.pdf
                         beside it)
      --in-place         replace each input with its result, in one step,
                         keeping the file&apos;s mode and extended attributes; a
                         file changed during the run, another user&apos;s, or one
                         you may not write is left as it is
      --overwrite        replace files that already exist in DIR; without it
                         they are reported and skipped
      --skip-existing    leave a result that already exists in DIR alone and
                         count its file as done, as a second nightly run wants
      --keep-times       give each result its input&apos;s modification time
      --break-links      with --in-place, also replace files that have hard
                         links not named in the run: the names given stay
                         one file, the others keep the old content; without
                         it such files are left alone
      --min-saving=PERCENT
                         keep the input as it is when its best result saves
                         less than PERCENT of its size
      --files-from=FILE  read more PATHs from FILE, one a line (&quot;-&quot; reads
                         standard input)
  -0, --null             the names in --files-from end with NUL, as
                         find -print0 writes them
  -n, --dry-run          list what would be done to each file and why, and
                         write nothing; each file is read as the run reads
                         it first, so one that is not a PDF, needs a
                         password or cannot be read is listed as failing
      --extension=EXT    extension of the files taken from folders
                         (default: pdf)
  -j, --jobs=N           reduce N files at once (default: the number of
                         processor cores)
      --timeout=SECONDS  processor time one Ghostscript job may take
                         (default: 1800)
      --no-squeeze       keep Ghostscript&apos;s output as it is, without the
                         lossless rewrite that makes it smaller still
  -q, --quiet            no progress and no summary; files that failed or
                         were skipped are still listed on standard error
      --json             one JSON object per file and a final summary object
                         on standard output, and nothing else there
      --notify           when the run ends, say how it went in a desktop
                         notification (as the file manager&apos;s &quot;Reduce with
                         Tollhaven&quot; does)
  -h, --help             show this help and exit
  -V, --version          show the version and exit

Progress goes to standard error: a one-line bar on a terminal, otherwise one
line per finished file. Ctrl-C (or SIGTERM) stops the run: every Ghostscript
process ends, nothing half-written is left behind, and the summary of what
finished is printed.

Exit status:
  0    every file was reduced, or kept as it was when nothing smaller was
       possible (or, with --skip-existing, its result was there already)
  1    a file failed or was skipped, or the run could not start
  2    usage error
  130  stopped by Ctrl-C (143 by SIGTERM, 129 by SIGHUP)

A file named more than once, also through a hard link, is reduced once.

Examples:
  tollhaven-cli -o reduced scans
         Reduce every PDF under scans into reduced, as name-reduced.pdf.
  tollhaven-cli --in-place --jobs 4 *.pdf
         Replace the PDF files here with their reduced forms, 4 at a time.
  tollhaven-cli --json -p screen --same-name -o out in | jq -r .status
         Report each file as JSON.
  find /srv/scans -name &apos;*.pdf&apos; -mtime -1 -print0 |
    tollhaven-cli --files-from - -0 --skip-existing --keep-times -o /srv/small
         A nightly job: the day&apos;s new scans, each reduced once.
</source>
        <translation>Aufruf: tollhaven-cli [OPTION]... -o ORDNER PFAD...
  oder:  tollhaven-cli [OPTION]... --beside PFAD...
  oder:  tollhaven-cli [OPTION]... --in-place PFAD...
Macht PDF-Dateien mit Ghostscript kleiner. Ein Ergebnis wird nur behalten,
wenn es ein vollständiges PDF mit so vielen Seiten wie die Eingabe ist, und es
ist nie größer als die Eingabe; Dateien, die ein Passwort brauchen oder nicht
gelesen werden können, werden gemeldet und nicht angerührt. Eingaben werden
nie verändert, außer mit --in-place.

Jeder PFAD ist eine Datei oder ein Ordner, der mit allen Unterordnern nach
Dateien mit der Endung durchsucht wird (Groß- und Kleinschreibung egal);
Verknüpfungen auf Ordner darin werden nicht verfolgt.

Optionen:
  -p, --preset=WORT      Ghostscript-Voreinstellung: %1
                         (Standard: ebook)
      --dpi=FARBE[,GRAU[,SW]]
                         Bilder über diesen Auflösungen auf sie verkleinern,
                         zusätzlich zur Voreinstellung (eine Zahl gilt für
                         Farb- und Graustufenbilder; von %2 bis %3)
      --jpeg-quality=Q   Farb- und Graustufenbilder als JPEG der Qualität Q
                         schreiben (1 bis 100)
      --grey             alle Farben in Graustufen umwandeln
      --target-size=GRÖSSE jedes Ergebnis unter GRÖSSE bringen (Bytes, oder
                         mit K, M oder G: 10M): bis zu 5 Ghostscript-Läufe
                         je Datei, mit jedes Mal weiter verkleinerten
                         Bildern; eine Datei, die nicht passt, behält ihr
                         kleinstes Ergebnis und sagt es
  -o, --output=ORDNER    die Ergebnisse in ORDNER schreiben, der bei Bedarf
                         angelegt wird; in einem Ordner gefundene Dateien
                         behalten ihre Unterordner unter ORDNER
      --suffix=TEXT      TEXT vor die Endung jedes Ergebnisnamens setzen
                         (Standard: -reduced: aus a.pdf wird a-reduced.pdf)
      --same-name        jedem Ergebnis den Namen seiner Eingabe geben
      --beside           jedes Ergebnis in den Ordner seiner Eingabe
                         schreiben, unter deren Namen mit der Endung (aus
                         a.pdf wird a-reduced.pdf daneben)
      --in-place         jede Eingabe in einem Schritt durch ihr Ergebnis
                         ersetzen, mit Zugriffsrechten und erweiterten
                         Attributen; eine während des Laufs geänderte Datei,
                         die eines anderen Benutzers oder eine, die Sie
                         nicht schreiben dürfen, bleibt, wie sie ist
      --overwrite        Dateien ersetzen, die in ORDNER schon vorhanden sind;
                         ohne diese Option werden sie gemeldet und übersprungen
      --skip-existing    ein Ergebnis, das in ORDNER schon vorhanden ist,
                         lassen und seine Datei als erledigt zählen, wie es ein
                         zweiter nächtlicher Lauf braucht
      --keep-times       jedem Ergebnis die Änderungszeit seiner Eingabe geben
      --break-links      mit --in-place auch Dateien ersetzen, die harte
                         Verknüpfungen außerhalb des Laufs haben: die
                         angegebenen Namen bleiben eine Datei, die anderen
                         behalten den alten Inhalt; ohne diese Option bleiben
                         solche Dateien unangetastet
      --min-saving=PROZENT
                         die Eingabe behalten, wie sie ist, wenn ihr bestes
                         Ergebnis weniger als PROZENT ihrer Größe spart
      --files-from=DATEI weitere PFADE aus DATEI lesen, einen je Zeile (&quot;-&quot;
                         liest die Standardeingabe)
  -0, --null             die Namen in --files-from enden mit NUL, wie
                         find -print0 sie schreibt
  -n, --dry-run          für jede Datei zeigen, was getan würde und warum, und
                         nichts schreiben; jede Datei wird gelesen, wie der
                         Lauf sie zuerst liest, also wird eine, die kein PDF
                         ist, ein Passwort braucht oder nicht lesbar ist, als
                         fehlschlagend aufgeführt
      --extension=ENDUNG Endung der Dateien, die aus Ordnern genommen werden
                         (Standard: pdf)
  -j, --jobs=N           N Dateien gleichzeitig verkleinern (Standard: die
                         Zahl der Prozessorkerne)
      --timeout=SEKUNDEN Prozessorzeit, die ein Ghostscript-Auftrag brauchen
                         darf (Standard: 1800)
      --no-squeeze       die Ausgabe von Ghostscript lassen, wie sie ist, ohne
                         die verlustfreie Neufassung, die sie noch kleiner
                         macht
  -q, --quiet            kein Fortschritt und keine Zusammenfassung; Dateien,
                         die fehlschlugen oder übersprungen wurden, stehen
                         trotzdem in der Standardfehlerausgabe
      --json             ein JSON-Objekt je Datei und ein abschließendes
                         Zusammenfassungsobjekt auf der Standardausgabe, und
                         sonst nichts dort
      --notify           am Ende des Laufs in einer Desktop-Benachrichtigung
                         sagen, wie er ausging (wie es &quot;Reduce with
                         Tollhaven&quot; im Dateimanager tut)
  -h, --help             diese Hilfe zeigen und beenden
  -V, --version          die Version zeigen und beenden

Der Fortschritt geht auf die Standardfehlerausgabe: auf einem Terminal ein
einzeiliger Balken, sonst eine Zeile je fertiger Datei. Strg+C (oder SIGTERM)
hält den Lauf an: jeder Ghostscript-Prozess endet, nichts halb Geschriebenes
bleibt zurück, und die Zusammenfassung des Fertigen wird ausgegeben.

Rückgabewert:
  0    jede Datei wurde verkleinert oder behalten, wie sie war, weil nichts
       Kleineres möglich war (oder ihr Ergebnis war mit --skip-existing schon
       vorhanden)
  1    eine Datei schlug fehl oder wurde übersprungen, oder der Lauf konnte
       nicht beginnen
  2    Fehler im Aufruf
  130  mit Strg+C angehalten (143 mit SIGTERM, 129 mit SIGHUP)

Eine mehrfach genannte Datei, auch über eine harte Verknüpfung, wird einmal
verkleinert.

Beispiele:
  tollhaven-cli -o reduced scans
         Jedes PDF unter scans nach reduced verkleinern, als name-reduced.pdf.
  tollhaven-cli --in-place --jobs 4 *.pdf
         Die PDF-Dateien hier durch ihre verkleinerten ersetzen, 4 auf einmal.
  tollhaven-cli --json -p screen --same-name -o out in | jq -r .status
         Jede Datei als JSON melden.
  find /srv/scans -name &apos;*.pdf&apos; -mtime -1 -print0 |
    tollhaven-cli --files-from - -0 --skip-existing --keep-times -o /srv/small
         Ein nächtlicher Auftrag: die neuen Scans des Tages, jeder einmal
         verkleinert.
</translation>
    </message>
</context>
<context>
    <name>CliPlan</name>
    <message>
        <source>%1 exists already</source>
        <translation>%1 ist schon vorhanden</translation>
    </message>
    <message>
        <source>%1 exists; use --overwrite to replace it</source>
        <translation>%1 ist vorhanden; mit --overwrite wird es ersetzt</translation>
    </message>
    <message>
        <source>; use --in-place for that</source>
        <translation>; nehmen Sie dafür --in-place</translation>
    </message>
    <message>
        <source>; use --break-links to replace it all the same</source>
        <translation>; mit --break-links wird sie trotzdem ersetzt</translation>
    </message>
</context>
<context>
    <name>CliReport</name>
    <message>
        <source>No files to reduce.
</source>
        <translation>Keine Dateien zu verkleinern.
</translation>
    </message>
    <message>
        <source>Reduced %1, kept %2 as they were, failed %3, skipped %4 of %5 files in %6 s.
</source>
        <translation>Verkleinert %1, unverändert behalten %2, fehlgeschlagen %3, übersprungen %4 von %5 Dateien in %6 s.
</translation>
    </message>
    <message>
        <source>Done by an earlier run: %1 files (their results exist).
</source>
        <translation>Von einem früheren Lauf erledigt: %1 Dateien (ihre Ergebnisse sind vorhanden).
</translation>
    </message>
    <message>
        <source>Size: %1 before, %2 after%3.
</source>
        <translation>Größe: %1 vorher, %2 nachher%3.
</translation>
    </message>
    <message>
        <source>Stopped: %1 of %2 files not done.
</source>
        <translation>Angehalten: %1 von %2 Dateien nicht erledigt.
</translation>
    </message>
    <message>
        <source>Left out of the walk: %1 files or folders.
</source>
        <translation>Beim Durchsuchen ausgelassen: %1 Dateien oder Ordner.
</translation>
    </message>
    <message>
        <source>Left out:
</source>
        <translation>Ausgelassen:
</translation>
    </message>
    <message>
        <source>Failed:
</source>
        <translation>Fehlgeschlagen:
</translation>
    </message>
    <message>
        <source>Skipped:
</source>
        <translation>Übersprungen:
</translation>
    </message>
</context>
<context>
    <name>CliRun</name>
    <message>
        <source>in the folders, </source>
        <translation>in den Ordnern: </translation>
    </message>
    <message>
        <source>stopped while looking for files</source>
        <translation>beim Suchen nach Dateien angehalten</translation>
    </message>
    <message>
        <source>no desktop notification could be shown</source>
        <translation>es konnte keine Desktop-Benachrichtigung gezeigt werden</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Show this help and exit.</source>
        <translation>Diese Hilfe zeigen und beenden.</translation>
    </message>
    <message>
        <source>Show the version and exit.</source>
        <translation>Die Version zeigen und beenden.</translation>
    </message>
    <message>
        <source>tollhaven: %1 Try &apos;tollhaven --help&apos;.
</source>
        <translation>tollhaven: %1 Siehe &apos;tollhaven --help&apos;.
</translation>
    </message>
    <message>
        <source>Usage: tollhaven [OPTION]... [FILE|FOLDER]...
Make PDF files smaller in batches with Ghostscript.

The window opens with the files in its job list; a folder adds the PDF
files in it and in all its sub-folders.

  -h, --help     show this help and exit
  -v, --version  show the version and exit
</source>
        <translation>Aufruf: tollhaven [OPTION]... [DATEI|ORDNER]...
Macht PDF-Dateien stapelweise mit Ghostscript kleiner.

Das Fenster öffnet sich mit den Dateien in seiner Auftragsliste; ein Ordner
fügt die PDF-Dateien darin und in all seinen Unterordnern hinzu.

  -h, --help     diese Hilfe zeigen und beenden
  -v, --version  die Version zeigen und beenden
</translation>
    </message>
</context>
<context>
    <name>Confinement</name>
    <message>
        <source>%1 could not be allowed: %2</source>
        <translation>%1 konnte nicht freigegeben werden: %2</translation>
    </message>
    <message>
        <source>The system-call filter could not be prepared.</source>
        <translation>Der Systemaufruf-Filter konnte nicht vorbereitet werden.</translation>
    </message>
    <message>
        <source>This system&apos;s kernel offers no Landlock, so documents are read unconfined: Ghostscript can reach whatever you can.</source>
        <translation>Der Kernel dieses Systems bietet kein Landlock, daher werden Dokumente ohne Abschirmung gelesen: Ghostscript kann alles erreichen, was Sie erreichen können.</translation>
    </message>
    <message>
        <source>TOLLHAVEN_UNCONFINED is set, so documents are read unconfined: Ghostscript can reach whatever you can.</source>
        <translation>TOLLHAVEN_UNCONFINED ist gesetzt, daher werden Dokumente ohne Abschirmung gelesen: Ghostscript kann alles erreichen, was Sie erreichen können.</translation>
    </message>
    <message>
        <source>Confinement could not be prepared: %1</source>
        <translation>Die Abschirmung konnte nicht vorbereitet werden: %1</translation>
    </message>
</context>
<context>
    <name>DisplayCheck</name>
    <message>
        <source>tollhaven: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); tollhaven-cli works without one
</source>
        <translation>tollhaven: keine Anzeige, auf der sich das Fenster öffnen ließe (weder DISPLAY noch WAYLAND_DISPLAY ist gesetzt); tollhaven-cli arbeitet ohne
</translation>
    </message>
</context>
<context>
    <name>DocumentReasons</name>
    <message>
        <source>signed: reducing would invalidate the signature</source>
        <translation>signiert: Verkleinern würde die Signatur ungültig machen</translation>
    </message>
    <message>
        <source>Ghostscript&apos;s output would have changed the text that can be searched and copied</source>
        <translation>Die Ausgabe von Ghostscript hätte den durchsuchbaren und kopierbaren Text verändert</translation>
    </message>
    <message>
        <source>Ghostscript&apos;s output would show page %1 black: a transparency group there paints with the colour it inherits, which Ghostscript takes for black</source>
        <translation>Die Ausgabe von Ghostscript würde Seite %1 schwarz zeigen: Eine Transparenzgruppe dort malt mit der geerbten Farbe, die Ghostscript für Schwarz hält</translation>
    </message>
    <message>
        <source>could not be checked: </source>
        <translation>konnte nicht geprüft werden: </translation>
    </message>
    <message>
        <source>could not be read: its structure made the reader fail</source>
        <translation>konnte nicht gelesen werden: seine Struktur ließ das Lesen scheitern</translation>
    </message>
</context>
<context>
    <name>DryRun</name>
    <message>
        <source> in place</source>
        <translation> an Ort und Stelle</translation>
    </message>
    <message>
        <source> (the same file as %1, reduced once)</source>
        <translation> (dieselbe Datei wie %1, einmal verkleinert)</translation>
    </message>
</context>
<context>
    <name>ErrorReport</name>
    <message>
        <source>at line </source>
        <translation>in Zeile </translation>
    </message>
    <message>
        <source>Please email screenshot of this message to </source>
        <translation>Bitte senden Sie ein Bildschirmfoto dieser Meldung per E-Mail an </translation>
    </message>
    <message>
        <source>Application Error</source>
        <translation>Programmfehler</translation>
    </message>
</context>
<context>
    <name>ExtendedAttributes</name>
    <message>
        <source>cannot read the extended attributes of %1: %2</source>
        <translation>die erweiterten Attribute von %1 sind nicht lesbar: %2</translation>
    </message>
    <message>
        <source>%1 was left as it is: its extended attribute %2 could not be kept: %3</source>
        <translation>%1 blieb, wie es ist: sein erweitertes Attribut %2 ließ sich nicht erhalten: %3</translation>
    </message>
</context>
<context>
    <name>FileHelpers</name>
    <message>
        <source>File not found</source>
        <translation>Datei nicht gefunden</translation>
    </message>
    <message>
        <source>Permission denied: %1</source>
        <translation>Zugriff verweigert: %1</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>FileIdentity</name>
    <message>
        <source>cannot make %1 a link to %2: %3</source>
        <translation>%1 kann nicht zu einer Verknüpfung auf %2 werden: %3</translation>
    </message>
</context>
<context>
    <name>Form1</name>
    <message>
        <source>Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to reveal full names.</source>
        <translation>Dateien hierher ziehen. Doppelklick auf einen Eintrag entfernt ihn. Die Linie | nach rechts aus dem Fenster ziehen, um ganze Namen zu sehen.</translation>
    </message>
    <message>
        <source>Type mismatch</source>
        <translation>Typen unverträglich</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Überlauf</translation>
    </message>
    <message>
        <source>What each compression method does to the images:</source>
        <translation>Was jede Kompressionsmethode mit den Bildern macht:</translation>
    </message>
    <message>
        <source>Invalid property value</source>
        <translation>Unzulässiger Eigenschaftswert</translation>
    </message>
    <message>
        <source>Tollhaven: files to reduce</source>
        <translation>Tollhaven: zu verkleinernde Dateien</translation>
    </message>
    <message>
        <source>Job list</source>
        <translation>Auftragsliste</translation>
    </message>
    <message>
        <source>&amp;Add PDF File(s)</source>
        <translation>PDF-Datei(en) &amp;hinzufügen</translation>
    </message>
    <message>
        <source>Add All PDF File(s) In &amp;Folder</source>
        <translation>Alle PDF-Dateien im &amp;Ordner hinzufügen</translation>
    </message>
    <message>
        <source>&amp;Start Reducing</source>
        <translation>Verkleinern &amp;starten</translation>
    </message>
    <message>
        <source>&amp;Clear List</source>
        <translation>Liste &amp;leeren</translation>
    </message>
    <message>
        <source>&amp;Load Sample/Example Files</source>
        <translation>&amp;Beispieldateien laden</translation>
    </message>
    <message>
        <source>Compression Method</source>
        <translation>Kompressionsmethode</translation>
    </message>
    <message>
        <source>Reduction Options</source>
        <translation>Optionen zum Verkleinern</translation>
    </message>
    <message>
        <source>Acrobat Not Installed</source>
        <translation>Acrobat nicht installiert</translation>
    </message>
    <message>
        <source>Acrobat Installed</source>
        <translation>Acrobat installiert</translation>
    </message>
    <message>
        <source>PDF File(s)</source>
        <translation>PDF-Datei(en)</translation>
    </message>
    <message>
        <source>No files added.</source>
        <translation>Keine Dateien hinzugefügt.</translation>
    </message>
    <message>
        <source>Some of Ghostscript&apos;s files could not be made ready, so reducing may fail:
</source>
        <translation>Einige Dateien von Ghostscript konnten nicht bereitgestellt werden, daher kann das Verkleinern fehlschlagen:
</translation>
    </message>
    <message>
        <source>Progress</source>
        <translation>Fortschritt</translation>
    </message>
    <message>
        <source>Failed to convert pdf files.</source>
        <translation>PDF-Dateien konnten nicht umgewandelt werden.</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Anhalten</translation>
    </message>
    <message>
        <source>Enter file extension to load:<byte value="xd"/><byte value="xd"/>(* for all files, txt for all txt files, doc for all doc files, etc.)</source>
        <translation>Dateiendung der zu ladenden Dateien eingeben:<byte value="xd"/><byte value="xd"/>(* für alle Dateien, txt für alle txt-Dateien, doc für alle doc-Dateien usw.)</translation>
    </message>
    <message>
        <source>Please select folder:</source>
        <translation>Bitte Ordner wählen:</translation>
    </message>
    <message>
        <source>Add File(s) - Hold Ctrl to select multiple files</source>
        <translation>Datei(en) hinzufügen – Strg gedrückt halten, um mehrere Dateien zu wählen</translation>
    </message>
    <message>
        <source>PDF Files (*.pdf)</source>
        <translation>PDF-Dateien (*.pdf)</translation>
    </message>
    <message>
        <source>You&apos;ve selected too many files to add.<byte value="xd"/><byte value="xd"/>Please try adding via the &quot;Add All&quot; button.</source>
        <translation>Sie haben zu viele Dateien zum Hinzufügen gewählt.<byte value="xd"/><byte value="xd"/>Bitte fügen Sie sie mit der Schaltfläche „Alle … hinzufügen“ hinzu.</translation>
    </message>
    <message>
        <source>Some folders could not be searched, so their files were not added:
</source>
        <translation>Einige Ordner konnten nicht durchsucht werden, daher wurden ihre Dateien nicht hinzugefügt:
</translation>
    </message>
    <message>
        <source>Fit &amp;under</source>
        <translation>&amp;Passend unter</translation>
    </message>
    <message>
        <source> MB</source>
        <translation> MB</translation>
    </message>
    <message>
        <source>Fit under this many megabytes</source>
        <translation>Unter so vielen Megabyte bleiben</translation>
    </message>
</context>
<context>
    <name>Form2</name>
    <message>
        <source>Tollhaven: results</source>
        <translation>Tollhaven: Ergebnisse</translation>
    </message>
    <message>
        <source>Results</source>
        <translation>Ergebnisse</translation>
    </message>
    <message>
        <source>Output Filename</source>
        <translation>Name der Ausgabedatei</translation>
    </message>
    <message>
        <source>Save x.pdf as x.pdf</source>
        <translation>x.pdf als x.pdf speichern</translation>
    </message>
    <message>
        <source>Save x.pdf as x-reduced.pdf</source>
        <translation>x.pdf als x-reduced.pdf speichern</translation>
    </message>
    <message>
        <source>Save File(s) To This Folder</source>
        <translation>Datei(en) in diesem Ordner speichern</translation>
    </message>
    <message>
        <source>&lt; &amp;Back</source>
        <translation>&lt; &amp;Zurück</translation>
    </message>
    <message>
        <source>&amp;Save Results</source>
        <translation>Ergebnisse &amp;speichern</translation>
    </message>
    <message>
        <source>&amp;Open Folder</source>
        <translation>Ordner ö&amp;ffnen</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <source>Size Before</source>
        <translation>Größe vorher</translation>
    </message>
    <message>
        <source>Size After</source>
        <translation>Größe nachher</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>Gespart</translation>
    </message>
    <message>
        <source>kept</source>
        <translation>behalten</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>Reason: </source>
        <translation>Grund: </translation>
    </message>
    <message>
        <source>Please select folder:</source>
        <translation>Bitte Ordner wählen:</translation>
    </message>
    <message>
        <source>%1 of these are the original files you reduced. Replace the originals? This cannot be undone.</source>
        <translation>%1 davon sind die Originaldateien, die Sie verkleinert haben. Die Originale ersetzen? Das lässt sich nicht rückgängig machen.</translation>
    </message>
    <message numerus="yes">
        <source>%n file(s) already exist in %1. Replace them?</source>
        <translation>
            <numerusform>%n Datei ist in %1 schon vorhanden. Ersetzen?</numerusform>
            <numerusform>%n Dateien sind in %1 schon vorhanden. Ersetzen?</numerusform>
        </translation>
    </message>
    <message>
        <source>The folder %1 does not exist. Create it?</source>
        <translation>Den Ordner %1 gibt es nicht. Anlegen?</translation>
    </message>
    <message>
        <source>Folder does not exist. Please select another folder.</source>
        <translation>Den Ordner gibt es nicht. Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>. Please select another folder.</source>
        <translation>. Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>appeared while saving and was left as it was</source>
        <translation>erschien während des Speicherns und blieb, wie es war</translation>
    </message>
    <message>
        <source>not saved</source>
        <translation>nicht gespeichert</translation>
    </message>
    <message>
        <source>The folder %1 could not be opened.</source>
        <translation>Der Ordner %1 konnte nicht geöffnet werden.</translation>
    </message>
</context>
<context>
    <name>GhostscriptMessages</name>
    <message>
        <source>Ghostscript met damage in the file&apos;s content, so its output may lack part of it</source>
        <translation>Ghostscript stieß auf Schäden im Inhalt der Datei, daher kann seiner Ausgabe ein Teil davon fehlen</translation>
    </message>
    <message>
        <source>Ghostscript could not read an image of the file whole, so its output may lack part of it</source>
        <translation>Ghostscript konnte ein Bild der Datei nicht vollständig lesen, daher kann seiner Ausgabe ein Teil davon fehlen</translation>
    </message>
    <message>
        <source>Ghostscript could not read the file&apos;s colours as they are, so its output may look different</source>
        <translation>Ghostscript konnte die Farben der Datei nicht so lesen, wie sie sind, daher kann seine Ausgabe anders aussehen</translation>
    </message>
    <message>
        <source>Ghostscript could not read a shading or pattern of the file, so its output may look different</source>
        <translation>Ghostscript konnte einen Farbverlauf oder ein Muster der Datei nicht lesen, daher kann seine Ausgabe anders aussehen</translation>
    </message>
    <message>
        <source>Ghostscript read a transparency group of the file its own way, so its output may look different</source>
        <translation>Ghostscript las eine Transparenzgruppe der Datei auf eigene Weise, daher kann seine Ausgabe anders aussehen</translation>
    </message>
    <message>
        <source>Ghostscript could not read a page&apos;s size, so its output may have another</source>
        <translation>Ghostscript konnte die Größe einer Seite nicht lesen, daher kann seine Ausgabe eine andere haben</translation>
    </message>
    <message>
        <source>Ghostscript reported errors in the file, so its output may lack content</source>
        <translation>Ghostscript meldete Fehler in der Datei, daher kann seiner Ausgabe Inhalt fehlen</translation>
    </message>
</context>
<context>
    <name>GhostscriptRun</name>
    <message>
        <source>Ghostscript failed (it crashed)</source>
        <translation>Ghostscript ist gescheitert (abgestürzt)</translation>
    </message>
    <message>
        <source>Ghostscript failed: </source>
        <translation>Ghostscript ist gescheitert: </translation>
    </message>
    <message>
        <source>Ghostscript failed</source>
        <translation>Ghostscript ist gescheitert</translation>
    </message>
</context>
<context>
    <name>HoldingCopy</name>
    <message>
        <source>The holding copy %1 could not be made: %2</source>
        <translation>Die Zwischenkopie %1 konnte nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>No free name for a holding copy was found in %1.</source>
        <translation>In %1 fand sich kein freier Name für eine Zwischenkopie.</translation>
    </message>
</context>
<context>
    <name>ImageSettings</name>
    <message>
        <source>an image resolution must be from %1 to %2 dpi</source>
        <translation>eine Bildauflösung muss zwischen %1 und %2 dpi liegen</translation>
    </message>
    <message>
        <source>the JPEG quality must be from 1 to 100</source>
        <translation>die JPEG-Qualität muss zwischen 1 und 100 liegen</translation>
    </message>
</context>
<context>
    <name>InputCopy</name>
    <message>
        <source>could not be opened: %1</source>
        <translation>konnte nicht geöffnet werden: %1</translation>
    </message>
    <message>
        <source>could not be read: %1</source>
        <translation>konnte nicht gelesen werden: %1</translation>
    </message>
    <message>
        <source>is a folder</source>
        <translation>ist ein Ordner</translation>
    </message>
    <message>
        <source>not a regular file</source>
        <translation>keine normale Datei</translation>
    </message>
    <message>
        <source>not a PDF file</source>
        <translation>keine PDF-Datei</translation>
    </message>
    <message>
        <source>could not be copied: %1</source>
        <translation>konnte nicht kopiert werden: %1</translation>
    </message>
    <message>
        <source>reading it was stopped</source>
        <translation>das Lesen wurde angehalten</translation>
    </message>
</context>
<context>
    <name>JobBound</name>
    <message>
        <source>timed out: reading it made no progress for %1</source>
        <translation>Zeit überschritten: das Lesen kam %1 lang nicht voran</translation>
    </message>
    <message>
        <source>timed out after %1 while reading it</source>
        <translation>Zeit nach %1 beim Lesen überschritten</translation>
    </message>
    <message>
        <source>timed out after %1</source>
        <translation>Zeit nach %1 überschritten</translation>
    </message>
    <message>
        <source>timed out: Ghostscript made no progress for %1</source>
        <translation>Zeit überschritten: Ghostscript kam %1 lang nicht voran</translation>
    </message>
    <message>
        <source>its last steps were stopped after %1</source>
        <translation>seine letzten Schritte wurden nach %1 angehalten</translation>
    </message>
    <message>
        <source>its last steps were stopped: they made no progress for %1</source>
        <translation>seine letzten Schritte wurden angehalten: sie kamen %1 lang nicht voran</translation>
    </message>
</context>
<context>
    <name>JobCandidates</name>
    <message>
        <source>no usable result</source>
        <translation>kein brauchbares Ergebnis</translation>
    </message>
    <message>
        <source>nothing smaller was possible</source>
        <translation>kleiner ging es nicht</translation>
    </message>
    <message>
        <source>the lossless rewrite</source>
        <translation>die verlustfreie Neufassung</translation>
    </message>
    <message>
        <source>Ghostscript&apos;s output</source>
        <translation>die Ausgabe von Ghostscript</translation>
    </message>
    <message>
        <source> is not a whole PDF</source>
        <translation> ist kein vollständiges PDF</translation>
    </message>
    <message>
        <source> has %1 of %2 pages</source>
        <translation> hat %1 von %2 Seiten</translation>
    </message>
    <message>
        <source>encryption and permissions</source>
        <translation>Verschlüsselung und Berechtigungen</translation>
    </message>
    <message>
        <source>the lossless rewrite would have lost the </source>
        <translation>die verlustfreie Neufassung hätte dies verloren: </translation>
    </message>
</context>
<context>
    <name>JobList</name>
    <message>
        <source>reduced</source>
        <translation>verkleinert</translation>
    </message>
    <message>
        <source>kept</source>
        <translation>behalten</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>failed: </source>
        <translation>fehlgeschlagen: </translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>angehalten</translation>
    </message>
    <message>
        <source>skipped</source>
        <translation>übersprungen</translation>
    </message>
    <message>
        <source>Index out of bounds</source>
        <translation>Index außerhalb des gültigen Bereichs</translation>
    </message>
</context>
<context>
    <name>JobListView</name>
    <message>
        <source>Drop PDF files or folders here</source>
        <translation>PDF-Dateien oder Ordner hierher ziehen</translation>
    </message>
</context>
<context>
    <name>MousePointer</name>
    <message>
        <source>File not found: %1</source>
        <translation>Datei nicht gefunden: %1</translation>
    </message>
    <message>
        <source>Invalid picture: %1</source>
        <translation>Ungültiges Bild: %1</translation>
    </message>
</context>
<context>
    <name>OutputFolder</name>
    <message>
        <source>Please select another folder.</source>
        <translation>Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>Folder does not exist. </source>
        <translation>Den Ordner gibt es nicht. </translation>
    </message>
    <message>
        <source>The folder %1 cannot be used: it is not a full path (one that starts with / or ~). </source>
        <translation>Der Ordner %1 ist nicht verwendbar: Er ist kein vollständiger Pfad (einer, der mit / oder ~ beginnt). </translation>
    </message>
    <message>
        <source>%1 is a file, not a folder. </source>
        <translation>%1 ist eine Datei, kein Ordner. </translation>
    </message>
    <message>
        <source>The folder %1 cannot be made: %2 is a file. </source>
        <translation>Der Ordner %1 kann nicht angelegt werden: %2 ist eine Datei. </translation>
    </message>
    <message>
        <source>it is on a disk that can only be read</source>
        <translation>er auf einem Datenträger liegt, der nur gelesen werden kann</translation>
    </message>
    <message>
        <source>you may not write in it</source>
        <translation>Sie darin nicht schreiben dürfen</translation>
    </message>
    <message>
        <source>its disk is full (%1 needed)</source>
        <translation>sein Datenträger voll ist (%1 nötig)</translation>
    </message>
    <message>
        <source>Nothing was saved: the folder %1 cannot be written, because %2. </source>
        <translation>Nichts wurde gespeichert: In den Ordner %1 kann nicht geschrieben werden, weil %2. </translation>
    </message>
</context>
<context>
    <name>OutputPlan</name>
    <message>
        <source>it is the result of %1</source>
        <translation>es ist das Ergebnis von %1</translation>
    </message>
    <message>
        <source>%1 is the result of %2 already</source>
        <translation>%1 ist schon das Ergebnis von %2</translation>
    </message>
    <message>
        <source>a symbolic link to another name of %1; left as it is</source>
        <translation>eine symbolische Verknüpfung auf einen anderen Namen von %1; bleibt, wie sie ist</translation>
    </message>
</context>
<context>
    <name>OwnSettingsDialog</name>
    <message>
        <source>Own settings</source>
        <translation>Eigene Einstellungen</translation>
    </message>
    <message>
        <source>Start from:</source>
        <translation>Ausgehend von:</translation>
    </message>
    <message>
        <source>as the preset</source>
        <translation>wie die Voreinstellung</translation>
    </message>
    <message>
        <source>Turn every colour grey</source>
        <translation>Alle Farben in Graustufen umwandeln</translation>
    </message>
    <message>
        <source>Colour images at most:</source>
        <translation>Farbbilder höchstens:</translation>
    </message>
    <message>
        <source>Grey images at most:</source>
        <translation>Graustufenbilder höchstens:</translation>
    </message>
    <message>
        <source>Black-and-white images at most:</source>
        <translation>Schwarzweißbilder höchstens:</translation>
    </message>
    <message>
        <source>JPEG quality:</source>
        <translation>JPEG-Qualität:</translation>
    </message>
</context>
<context>
    <name>PathList</name>
    <message>
        <source>cannot read the list %1: %2</source>
        <translation>die Liste %1 ist nicht lesbar: %2</translation>
    </message>
</context>
<context>
    <name>PdfCheck</name>
    <message>
        <source>needs a password</source>
        <translation>braucht ein Passwort</translation>
    </message>
    <message>
        <source>damaged: it has no pages</source>
        <translation>beschädigt: es hat keine Seiten</translation>
    </message>
    <message>
        <source>not a PDF file</source>
        <translation>keine PDF-Datei</translation>
    </message>
</context>
<context>
    <name>PresetTips</name>
    <message>
        <source>Keeps most images as they are: the document looks the same and often shrinks least.</source>
        <translation>Lässt die meisten Bilder, wie sie sind: Das Dokument sieht gleich aus und wird oft am wenigsten kleiner.</translation>
    </message>
    <message>
        <source>Brings images down to 72 dpi: the smallest files, for reading on screen and sending by e-mail.</source>
        <translation>Verringert Bilder auf 72 dpi: die kleinsten Dateien, zum Lesen am Bildschirm und zum Versand per E-Mail.</translation>
    </message>
    <message>
        <source>Brings images down to 150 dpi: small files that read well on screen and print acceptably.</source>
        <translation>Verringert Bilder auf 150 dpi: kleine Dateien, die sich am Bildschirm gut lesen und ordentlich drucken lassen.</translation>
    </message>
    <message>
        <source>Brings images down to 300 dpi: for printing on an office printer.</source>
        <translation>Verringert Bilder auf 300 dpi: zum Drucken auf einem Bürodrucker.</translation>
    </message>
    <message>
        <source>Brings images down to 300 dpi and keeps their colour as it is: for professional print; the largest files.</source>
        <translation>Verringert Bilder auf 300 dpi und lässt ihre Farben, wie sie sind: für den professionellen Druck; die größten Dateien.</translation>
    </message>
    <message>
        <source>Your own image resolutions, JPEG quality and grey, on top of a preset: chosen when you pick this entry.</source>
        <translation>Ihre eigenen Bildauflösungen, JPEG-Qualität und Graustufen, zusätzlich zu einer Voreinstellung: festgelegt, wenn Sie diesen Eintrag wählen.</translation>
    </message>
    <message>
        <source>Own settings…</source>
        <translation>Eigene Einstellungen…</translation>
    </message>
</context>
<context>
    <name>ProgramFiles</name>
    <message>
        <source>Ghostscript is not installed. Tollhaven needs Ghostscript to make PDF files smaller.

Install it with your system&apos;s package manager, for example:
sudo apt install ghostscript</source>
        <translation>Ghostscript ist nicht installiert. Tollhaven braucht Ghostscript, um PDF-Dateien kleiner zu machen.

Installieren Sie es mit der Paketverwaltung Ihres Systems, zum Beispiel:
sudo apt install ghostscript</translation>
    </message>
    <message>
        <source>%1 could not be copied to %2: %3</source>
        <translation>%1 konnte nicht nach %2 kopiert werden: %3</translation>
    </message>
</context>
<context>
    <name>ReductionEngine</name>
    <message>
        <source>Ghostscript could not be started</source>
        <translation>Ghostscript konnte nicht gestartet werden</translation>
    </message>
</context>
<context>
    <name>ResultSummary</name>
    <message>
        <source>same size</source>
        <translation>gleich groß</translation>
    </message>
    <message>
        <source>%1 reduced, %2 kept, %3 failed</source>
        <translation>%1 verkleinert, %2 behalten, %3 fehlgeschlagen</translation>
    </message>
    <message>
        <source>, %1 stopped</source>
        <translation>, %1 angehalten</translation>
    </message>
    <message>
        <source>%1 skipped: %2</source>
        <translation>%1 übersprungen: %2</translation>
    </message>
</context>
<context>
    <name>RunProgress</name>
    <message>
        <source>Processing %1 of %2: %3</source>
        <translation>Bearbeite %1 von %2: %3</translation>
    </message>
    <message>
        <source> (page %1 of %2)</source>
        <translation> (Seite %1 von %2)</translation>
    </message>
    <message>
        <source>Checking the last results…</source>
        <translation>Die letzten Ergebnisse werden geprüft…</translation>
    </message>
    <message>
        <source> elapsed</source>
        <translation> vergangen</translation>
    </message>
    <message>
        <source>about %1 left</source>
        <translation>noch etwa %1</translation>
    </message>
</context>
<context>
    <name>RunStart</name>
    <message>
        <source>A run is already under way.</source>
        <translation>Ein Lauf ist schon im Gang.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a compression method.</source>
        <translation>„%1“ ist keine Kompressionsmethode.</translation>
    </message>
</context>
<context>
    <name>SampleFiles</name>
    <message>
        <source>The cipher key is empty.</source>
        <translation>Der Schlüssel ist leer.</translation>
    </message>
    <message>
        <source>No sample files were found: the folder %1 is missing.</source>
        <translation>Keine Beispieldateien gefunden: Der Ordner %1 fehlt.</translation>
    </message>
    <message>
        <source>Would you like this software to open the folder where these sample files are stored (so that you can view them before working with them)?</source>
        <translation>Soll das Programm den Ordner öffnen, in dem diese Beispieldateien liegen (damit Sie sie ansehen können, bevor Sie damit arbeiten)?</translation>
    </message>
</context>
<context>
    <name>SaveReport</name>
    <message>
        <source>Done.</source>
        <translation>Fertig.</translation>
    </message>
    <message numerus="yes">
        <source>Saved %n file(s) in %1</source>
        <translation>
            <numerusform>%n Datei in %1 gespeichert</numerusform>
            <numerusform>%n Dateien in %1 gespeichert</numerusform>
        </translation>
    </message>
    <message>
        <source>Nothing was saved in %1.</source>
        <translation>In %1 wurde nichts gespeichert.</translation>
    </message>
    <message>
        <source>%1 left as they were</source>
        <translation>%1 blieben, wie sie waren</translation>
    </message>
    <message>
        <source>%1 could not be saved</source>
        <translation>%1 konnten nicht gespeichert werden</translation>
    </message>
    <message>
        <source>and %1 more</source>
        <translation>und %1 weitere</translation>
    </message>
    <message>
        <source>%1 from %2 saved as %3</source>
        <translation>%1 aus %2 als %3 gespeichert</translation>
    </message>
    <message>
        <source>1 result is not saved. Discard it?</source>
        <translation>1 Ergebnis ist nicht gespeichert. Verwerfen?</translation>
    </message>
    <message>
        <source>%1 results are not saved. Discard them?</source>
        <translation>%1 Ergebnisse sind nicht gespeichert. Verwerfen?</translation>
    </message>
    <message>
        <source>Reducing is still under way. Stop it?</source>
        <translation>Das Verkleinern läuft noch. Anhalten?</translation>
    </message>
    <message>
        <source>Reducing is still under way, and %1 not saved. Stop and discard %2?</source>
        <translation>Das Verkleinern läuft noch, und %1 nicht gespeichert. Anhalten und %2 verwerfen?</translation>
    </message>
    <message>
        <source>1 result is</source>
        <translation>1 Ergebnis ist</translation>
    </message>
    <message>
        <source>%1 results are</source>
        <translation>%1 Ergebnisse sind</translation>
    </message>
    <message>
        <source>it</source>
        <translation>es</translation>
    </message>
    <message>
        <source>them</source>
        <translation>sie</translation>
    </message>
</context>
<context>
    <name>SaveResults</name>
    <message>
        <source>%1 leads out of the output folder.</source>
        <translation>%1 führt aus dem Ausgabeordner hinaus.</translation>
    </message>
    <message>
        <source>The folder %1 could not be made: %2</source>
        <translation>Der Ordner %1 konnte nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>%1 is not a folder.</source>
        <translation>%1 ist kein Ordner.</translation>
    </message>
    <message>
        <source>%1 is a link that another user could have made or changed, so nothing was saved through it.</source>
        <translation>%1 ist eine Verknüpfung, die ein anderer Benutzer angelegt oder geändert haben könnte, daher wurde nichts darüber gespeichert.</translation>
    </message>
    <message>
        <source>%1 is a link to something that is not a folder of your own, so nothing was saved through it.</source>
        <translation>%1 ist eine Verknüpfung auf etwas, das kein eigener Ordner ist, daher wurde nichts darüber gespeichert.</translation>
    </message>
    <message>
        <source>The folder %1 could not be opened: %2</source>
        <translation>Der Ordner %1 konnte nicht geöffnet werden: %2</translation>
    </message>
    <message>
        <source>%1 is a link that another user could have made or changed, so it was left alone.</source>
        <translation>%1 ist eine Verknüpfung, die ein anderer Benutzer angelegt oder geändert haben könnte, daher blieb sie unangetastet.</translation>
    </message>
    <message>
        <source>%1 is a link to something that is not a file of your own, so it was not replaced.</source>
        <translation>%1 ist eine Verknüpfung auf etwas, das keine eigene Datei ist, daher wurde sie nicht ersetzt.</translation>
    </message>
    <message>
        <source>%1 is a folder, so it was not replaced.</source>
        <translation>%1 ist ein Ordner, daher wurde er nicht ersetzt.</translation>
    </message>
    <message>
        <source>%1 is not a regular file, so it was not replaced.</source>
        <translation>%1 ist keine normale Datei, daher wurde sie nicht ersetzt.</translation>
    </message>
    <message>
        <source>%1 is read-only, so it was not replaced.</source>
        <translation>%1 ist schreibgeschützt, daher wurde es nicht ersetzt.</translation>
    </message>
    <message>
        <source>%1 could not be written: %2</source>
        <translation>%1 konnte nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <source>%1 could not be replaced: %2</source>
        <translation>%1 konnte nicht ersetzt werden: %2</translation>
    </message>
    <message>
        <source>%1 could not be given its input&apos;s time: %2</source>
        <translation>%1 konnte die Zeit seiner Eingabe nicht erhalten: %2</translation>
    </message>
    <message>
        <source>%1 is not a file name.</source>
        <translation>%1 ist kein Dateiname.</translation>
    </message>
    <message>
        <source>%1 could not be examined: %2</source>
        <translation>%1 konnte nicht untersucht werden: %2</translation>
    </message>
    <message>
        <source>%1 could not be read: %2</source>
        <translation>%1 konnte nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 was not saved: stopped.</source>
        <translation>%1 wurde nicht gespeichert: angehalten.</translation>
    </message>
    <message>
        <source>%1 could not be read to its end.</source>
        <translation>%1 konnte nicht bis zum Ende gelesen werden.</translation>
    </message>
    <message>
        <source>File not found: %1</source>
        <translation>Datei nicht gefunden: %1</translation>
    </message>
</context>
<context>
    <name>SettingsStore</name>
    <message>
        <source>The settings file %1 could not be %2. Tollhaven goes on with its defaults and will not remember your choices until the file is mended or removed.</source>
        <translation>Die Einstellungsdatei %1 konnte nicht %2 werden. Tollhaven arbeitet mit seinen Standardwerten weiter und merkt sich Ihre Auswahl erst wieder, wenn die Datei repariert oder entfernt ist.</translation>
    </message>
    <message>
        <source>read</source>
        <translation>gelesen</translation>
    </message>
    <message>
        <source>written</source>
        <translation>geschrieben</translation>
    </message>
</context>
<context>
    <name>Skin</name>
    <message>
        <source>The skin %1 could not be read: %2</source>
        <translation>Die Oberfläche %1 konnte nicht gelesen werden: %2</translation>
    </message>
</context>
<context>
    <name>TargetSearch</name>
    <message>
        <source>could not fit under %1; smallest is %2</source>
        <translation>passte nicht unter %1; am kleinsten sind %2</translation>
    </message>
</context>
<context>
    <name>TerminalText</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 von %2</translation>
    </message>
    <message>
        <source>, about %1 left</source>
        <translation>, noch etwa %1</translation>
    </message>
    <message>
        <source>page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
</context>
<context>
    <name>WindowParts</name>
    <message>
        <source>Compression method help</source>
        <translation>Hilfe zu den Kompressionsmethoden</translation>
    </message>
    <message>
        <source>Choose output folder</source>
        <translation>Ausgabeordner wählen</translation>
    </message>
</context>
<context>
    <name>WorkArea</name>
    <message>
        <source>The temporary folder %1 %2, so nothing is run from it. Remove it or set TEMP to a folder of your own.</source>
        <translation>Der temporäre Ordner %1 %2, daher wird nichts daraus gestartet. Entfernen Sie ihn oder setzen Sie TEMP auf einen eigenen Ordner.</translation>
    </message>
    <message>
        <source>could not be made (%1)</source>
        <translation>konnte nicht angelegt werden (%1)</translation>
    </message>
    <message>
        <source>is a link</source>
        <translation>ist eine Verknüpfung</translation>
    </message>
    <message>
        <source>is not a folder</source>
        <translation>ist kein Ordner</translation>
    </message>
    <message>
        <source>belongs to another user</source>
        <translation>gehört einem anderen Benutzer</translation>
    </message>
    <message>
        <source>can be written by other users</source>
        <translation>kann von anderen Benutzern beschrieben werden</translation>
    </message>
    <message>
        <source>could not be checked</source>
        <translation>konnte nicht geprüft werden</translation>
    </message>
    <message>
        <source>The temporary folder %1 lies in %2, which other users can change, so nothing is run from it. Set TEMP to a folder of your own.</source>
        <translation>Der temporäre Ordner %1 liegt in %2, das andere Benutzer ändern können, daher wird nichts daraus gestartet. Setzen Sie TEMP auf einen eigenen Ordner.</translation>
    </message>
    <message>
        <source>%1, and no folder could be made beside it (%2)</source>
        <translation>%1, und daneben ließ sich kein Ordner anlegen (%2)</translation>
    </message>
    <message>
        <source>A folder for the run could not be made in %1: %2</source>
        <translation>In %1 konnte kein Ordner für den Lauf angelegt werden: %2</translation>
    </message>
    <message>
        <source>A folder for the run could not be locked in %1.</source>
        <translation>In %1 konnte kein Ordner für den Lauf gesperrt werden.</translation>
    </message>
    <message>
        <source>%1 could not be copied to %2: %3</source>
        <translation>%1 konnte nicht nach %2 kopiert werden: %3</translation>
    </message>
    <message>
        <source>could not be staged</source>
        <translation>konnte nicht bereitgestellt werden</translation>
    </message>
</context>
</TS>
