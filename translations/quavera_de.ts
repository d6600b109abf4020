<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <source>Open the measuring window beside the main window.</source>
        <translation>Öffnet das Messfenster neben dem Hauptfenster.</translation>
    </message>
    <message>
        <source>Print this help and exit.</source>
        <translation>Gibt diese Hilfe aus und endet.</translation>
    </message>
    <message>
        <source>Print the version and the licence and exit.</source>
        <translation>Gibt die Version und die Lizenz aus und endet.</translation>
    </message>
    <message>
        <source>Record the source NAME (as --list-sources names it) instead of the sound server&apos;s default, in the window or with --peaks.</source>
        <translation>Nimmt die Quelle NAME (wie --list-sources sie nennt) statt der Standardquelle des Soundservers auf, im Fenster oder mit --peaks.</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>NAME</translation>
    </message>
    <message>
        <source>Print the sound server&apos;s sources, one a line: the name, a tab and the description; the default is marked &quot;(default)&quot;. No window opens.</source>
        <translation>Gibt die Quellen des Soundservers aus, eine je Zeile: den Namen, einen Tabulator und die Beschreibung; die Standardquelle ist mit „(default)“ markiert. Es öffnet sich kein Fenster.</translation>
    </message>
    <message>
        <source>Record without a window and print one line per block of 512 samples: seconds since the first block, the strongest peak&apos;s frequency in Hz (between bins, Hann window) and its level in dBFS, separated by commas; both empty for a silent block and until --size samples are in. Ends after --seconds, or on SIGINT or SIGTERM.</source>
        <translation>Nimmt ohne Fenster auf und gibt je Block von 512 Abtastwerten eine Zeile aus: die Sekunden seit dem ersten Block, die Frequenz der stärksten Spitze in Hz (zwischen den Bins, Hann-Fenster) und ihren Pegel in dBFS, durch Kommas getrennt; beide leer bei einem stillen Block und bis --size Abtastwerte da sind. Endet nach --seconds oder bei SIGINT oder SIGTERM.</translation>
    </message>
    <message>
        <source>With --peaks: the sampling rate, one of 2000, 4000, 8000, 11025, 22050 or 44100 (default 22050).</source>
        <translation>Mit --peaks: die Abtastrate, eine von 2000, 4000, 8000, 11025, 22050 oder 44100 (Standard 22050).</translation>
    </message>
    <message>
        <source>HZ</source>
        <translation>HZ</translation>
    </message>
    <message>
        <source>With --peaks: end after S seconds of sound.</source>
        <translation>Mit --peaks: endet nach S Sekunden Klang.</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
    <message>
        <source>With --peaks: the transform size, a power of two from 512 to 8192 (default 512); above 512 each line transforms the latest N samples.</source>
        <translation>Mit --peaks: die Transformationsgröße, eine Zweierpotenz von 512 bis 8192 (Standard 512); über 512 transformiert jede Zeile die letzten N Abtastwerte.</translation>
    </message>
    <message>
        <source>N</source>
        <translation>N</translation>
    </message>
    <message>
        <source>Quavera: an audio spectrum analyser for the recording input.
Without options it opens its window and records the sound server&apos;s default input.
The window also takes Qt&apos;s options, such as -platform NAME, -display DISPLAY and -style STYLE.</source>
        <translation>Quavera: ein Audio-Spektrumanalysator für den Aufnahmeeingang.
Ohne Optionen öffnet es sein Fenster und nimmt den Standardeingang des Soundservers auf.
Das Fenster nimmt auch die Optionen von Qt, etwa -platform NAME, -display DISPLAY und -style STYLE.</translation>
    </message>
    <message>
        <source>unknown option %1</source>
        <translation>unbekannte Option %1</translation>
    </message>
    <message>
        <source>%1 takes no value</source>
        <translation>%1 nimmt keinen Wert</translation>
    </message>
    <message>
        <source>%1 needs a value</source>
        <translation>%1 braucht einen Wert</translation>
    </message>
    <message>
        <source>unexpected argument %1</source>
        <translation>unerwartetes Argument %1</translation>
    </message>
    <message>
        <source>--list-sources and --peaks do not go together</source>
        <translation>--list-sources und --peaks gehen nicht zusammen</translation>
    </message>
    <message>
        <source>--source does not go with --list-sources</source>
        <translation>--source geht nicht mit --list-sources</translation>
    </message>
    <message>
        <source>%1 goes with --peaks only</source>
        <translation>%1 geht nur mit --peaks</translation>
    </message>
    <message>
        <source>%1 opens the window, which --list-sources and --peaks do not</source>
        <translation>%1 öffnet das Fenster, was --list-sources und --peaks nicht tun</translation>
    </message>
    <message>
        <source>--source needs the name of a source</source>
        <translation>--source braucht den Namen einer Quelle</translation>
    </message>
    <message>
        <source>--rate takes 2000, 4000, 8000, 11025, 22050 or 44100, not %1</source>
        <translation>--rate nimmt 2000, 4000, 8000, 11025, 22050 oder 44100, nicht %1</translation>
    </message>
    <message>
        <source>--seconds takes a number of seconds above 0, not %1</source>
        <translation>--seconds nimmt eine Zahl von Sekunden über 0, nicht %1</translation>
    </message>
    <message>
        <source>--size takes a power of two from 512 to 8192, not %1</source>
        <translation>--size nimmt eine Zweierpotenz von 512 bis 8192, nicht %1</translation>
    </message>
    <message>
        <source>Try &apos;quavera --help&apos; for more information.</source>
        <translation>„quavera --help“ gibt weitere Informationen.</translation>
    </message>
    <message>
        <source>With --measure: measure the tone nearest HZ instead of the strongest.</source>
        <translation>Mit --measure: misst den Ton, der HZ am nächsten liegt, statt des stärksten.</translation>
    </message>
    <message>
        <source>With --measure: the band of THD+N, SNR and the harmonics, in Hz (default 20-20000; cut at half the source&apos;s rate).</source>
        <translation>Mit --measure: das Band von THD+N, SNR und den Harmonischen in Hz (Vorgabe 20-20000; bei der halben Rate der Quelle abgeschnitten).</translation>
    </message>
    <message>
        <source>With --measure: A weighs the noise and distortion of THD+N, SINAD, SNR and ENOB by the IEC 61672 A curve; Z (the default) does not.</source>
        <translation>Mit --measure: A bewertet Rauschen und Verzerrung von THD+N, SINAD, SNR und ENOB mit der A-Kurve nach IEC 61672; Z (die Vorgabe) nicht.</translation>
    </message>
    <message>
        <source>With --measure: print one JSON object (json, the default) or one CSV line (csv) with the columns fundamental_hz, fundamental_dbfs, thd_percent, thd_db, thdn_percent, thdn_db, sinad_db, snr_db, sfdr_db, enob_bits, h2_dbc .. h10_dbc, limits, broken.</source>
        <translation>Mit --measure: gibt ein JSON-Objekt (json, die Vorgabe) oder eine CSV-Zeile (csv) aus, mit den Spalten fundamental_hz, fundamental_dbfs, thd_percent, thd_db, thdn_percent, thdn_db, sinad_db, snr_db, sfdr_db, enob_bits, h2_dbc .. h10_dbc, limits, broken.</translation>
    </message>
    <message>
        <source>With --measure: a bound on a figure, given once for each: a maximum for thd-percent, thd-db, thdn-percent and thdn-db, a minimum for sinad-db, snr-db, sfdr-db and enob-bits (thdn-db=-80, snr-db=90). A figure outside it, or no tone at all, ends with status 3.</source>
        <translation>Mit --measure: eine Grenze für einen Wert, für jeden einmal angegeben: ein Höchstwert für thd-percent, thd-db, thdn-percent und thdn-db, ein Mindestwert für sinad-db, snr-db, sfdr-db und enob-bits (thdn-db=-80, snr-db=90). Ein Wert außerhalb davon, oder gar kein Ton, endet mit Status 3.</translation>
    </message>
    <message>
        <source>%1 goes with --measure only</source>
        <translation>%1 geht nur mit --measure</translation>
    </message>
    <message>
        <source>--fundamental takes a frequency in Hz above 0, not %1</source>
        <translation>--fundamental nimmt eine Frequenz in Hz über 0, nicht %1</translation>
    </message>
    <message>
        <source>--band takes LO-HI in Hz, LO below HI, not %1</source>
        <translation>--band nimmt LO-HI in Hz, LO unter HI, nicht %1</translation>
    </message>
    <message>
        <source>--weighting takes A or Z, not %1</source>
        <translation>--weighting nimmt A oder Z, nicht %1</translation>
    </message>
    <message>
        <source>--format takes json or csv, not %1</source>
        <translation>--format nimmt json oder csv, nicht %1</translation>
    </message>
    <message>
        <source>--measure does not go with --list-sources or --peaks</source>
        <translation>--measure geht nicht mit --list-sources oder --peaks</translation>
    </message>
    <message>
        <source>%1 goes with --peaks or --measure only</source>
        <translation>%1 geht nur mit --peaks oder --measure</translation>
    </message>
    <message>
        <source>--channel goes with --peaks --native or --measure only</source>
        <translation>--channel geht nur mit --peaks --native oder --measure</translation>
    </message>
    <message>
        <source>%1 opens the window, which --measure does not</source>
        <translation>%1 öffnet das Fenster, was --measure nicht tut</translation>
    </message>
    <message>
        <source>With --peaks: record the source itself in 32-bit float at its own rate (8000 to 192000 Hz), not at --rate in 8 bits; blocks of 512 frames, levels down to the float floor, --size up to 65536.</source>
        <translation>Mit --peaks: nimmt die Quelle selbst in 32-Bit-Gleitkomma mit ihrer eigenen Rate auf (8000 bis 192000 Hz), nicht mit --rate in 8 Bit; Blöcke von 512 Frames, Pegel bis hinab zum Gleitkomma-Grund, --size bis 65536.</translation>
    </message>
    <message>
        <source>With --peaks --native or --measure: the channel to read, from 1 (default 1) to the source&apos;s count (at most 8).</source>
        <translation>Mit --peaks --native oder --measure: der zu lesende Kanal, von 1 (Standard 1) bis zur Kanalzahl der Quelle (höchstens 8).</translation>
    </message>
    <message>
        <source>--rate does not go with --native, which records at the source&apos;s own rate</source>
        <translation>--rate geht nicht mit --native, das mit der eigenen Rate der Quelle aufnimmt</translation>
    </message>
    <message>
        <source>--size takes a power of two from 512 to 65536 with --native, not %1</source>
        <translation>--size nimmt mit --native eine Zweierpotenz von 512 bis 65536, nicht %1</translation>
    </message>
    <message>
        <source>--channel takes a channel from 1 to 8, not %1</source>
        <translation>--channel nimmt einen Kanal von 1 bis 8, nicht %1</translation>
    </message>
    <message>
        <source>%1 has %2 channel: there is no channel %3</source>
        <translation>%1 hat %2 Kanal: es gibt keinen Kanal %3</translation>
    </message>
    <message>
        <source>%1 has %2 channels: there is no channel %3</source>
        <translation>%1 hat %2 Kanäle: es gibt keinen Kanal %3</translation>
    </message>
    <message>
        <source>cannot write the peaks: %1</source>
        <translation>die Spitzen lassen sich nicht schreiben: %1</translation>
    </message>
    <message>
        <source>only %1 s of sound came in %2 s</source>
        <translation>nur %1 s Klang kamen in %2 s</translation>
    </message>
    <message>
        <source>the sound server did not list its sources in time</source>
        <translation>der Soundserver hat seine Quellen nicht rechtzeitig genannt</translation>
    </message>
    <message>
        <source>no sound server answers</source>
        <translation>kein Soundserver antwortet</translation>
    </message>
    <message>
        <source>no source is named &apos;%1&apos;; quavera --list-sources lists them</source>
        <translation>keine Quelle heißt „%1“; quavera --list-sources nennt sie</translation>
    </message>
    <message>
        <source>cannot write the list: %1</source>
        <translation>die Liste lässt sich nicht schreiben: %1</translation>
    </message>
    <message>
        <source>Record without a window for --seconds of sound (default 1) from the source&apos;s own 32-bit float stream (--source, else the default), at its own rate, and print the distortion and noise figures of its strongest tone once: THD and THD+N in % and dB, SINAD, SNR and SFDR in dB, ENOB, the fundamental and the harmonics 2 to 10, each figure with what limits it (input-floor, clipping, band-past-nyquist, few-periods, lost-audio). Exits with status 3 when a figure is outside a --limit.</source>
        <translation>Nimmt ohne Fenster --seconds Sekunden Klang (Vorgabe 1) aus dem eigenen 32-Bit-Float-Strom der Quelle (--source, sonst die Vorgabe) mit ihrer eigenen Rate auf und gibt einmal die Verzerrungs- und Rauschwerte ihres stärksten Tons aus: THD und THD+N in % und dB, SINAD, SNR und SFDR in dB, ENOB, die Grundwelle und die Harmonischen 2 bis 10, jeden Wert mit dem, was ihn begrenzt (input-floor, clipping, band-past-nyquist, few-periods, lost-audio). Endet mit Status 3, wenn ein Wert außerhalb eines --limit liegt.</translation>
    </message>
    <message>
        <source>--limit takes a number after NAME=, not %1</source>
        <translation>--limit nimmt eine Zahl nach NAME=, nicht %1</translation>
    </message>
    <message>
        <source>--limit takes NAME=VALUE with NAME one of thd-percent, thd-db, thdn-percent, thdn-db, sinad-db, snr-db, sfdr-db, enob-bits, not %1</source>
        <translation>--limit nimmt NAME=WERT mit NAME aus thd-percent, thd-db, thdn-percent, thdn-db, sinad-db, snr-db, sfdr-db, enob-bits, nicht %1</translation>
    </message>
</context>
<context>
    <name>MeterStatus</name>
    <message>
        <source>Default input: %2 Hz, %3 channel, 32-bit float</source>
        <translation>Standardeingang: %2 Hz, %3 Kanal, 32-Bit-Gleitkomma</translation>
    </message>
    <message>
        <source>Default input: %2 Hz, %3 channels, 32-bit float</source>
        <translation>Standardeingang: %2 Hz, %3 Kanäle, 32-Bit-Gleitkomma</translation>
    </message>
    <message>
        <source>%1: %2 Hz, %3 channel, 32-bit float</source>
        <translation>%1: %2 Hz, %3 Kanal, 32-Bit-Gleitkomma</translation>
    </message>
    <message>
        <source>%1: %2 Hz, %3 channels, 32-bit float</source>
        <translation>%1: %2 Hz, %3 Kanäle, 32-Bit-Gleitkomma</translation>
    </message>
    <message>
        <source>Default input at %2 Hz</source>
        <translation>Standardeingang mit %2 Hz</translation>
    </message>
    <message>
        <source>%1 at %2 Hz</source>
        <translation>%1 mit %2 Hz</translation>
    </message>
    <message>
        <source>Not recording</source>
        <translation>Keine Aufnahme</translation>
    </message>
    <message>
        <source>No audio server: retrying</source>
        <translation>Kein Audioserver: neuer Versuch läuft</translation>
    </message>
    <message>
        <source>%1 went away: recording the server&apos;s fallback</source>
        <translation>%1 ist weg: der Ersatz des Servers wird aufgenommen</translation>
    </message>
    <message>
        <source>No audio for %1 s</source>
        <translation>Seit %1 s kein Ton</translation>
    </message>
    <message>
        <source>Lost %1 ms of audio since Start</source>
        <translation>%1 ms Ton seit dem Start verloren</translation>
    </message>
    <message>
        <source>Clipping: %1 sample</source>
        <translation>Übersteuerung: %1 Abtastwert</translation>
    </message>
    <message>
        <source>Clipping: %1 samples</source>
        <translation>Übersteuerung: %1 Abtastwerte</translation>
    </message>
    <message>
        <source>Moved to the default</source>
        <translation>Zum Standard verschoben</translation>
    </message>
    <message>
        <source>Moved to another input</source>
        <translation>Zu einem anderen Eingang verschoben</translation>
    </message>
    <message>
        <source>Moved to the default, %1</source>
        <translation>Zum Standard verschoben, %1</translation>
    </message>
    <message>
        <source>Moved to %1</source>
        <translation>Verschoben zu %1</translation>
    </message>
    <message>
        <source>The file is larger than %1 MB.</source>
        <translation>Die Datei ist größer als %1 MB.</translation>
    </message>
    <message>
        <source>Line %1 is neither a comment nor the header naming the columns.</source>
        <translation>Zeile %1 ist weder ein Kommentar noch die Kopfzeile mit den Spaltennamen.</translation>
    </message>
    <message>
        <source>The header names more than %1 columns.</source>
        <translation>Die Kopfzeile nennt mehr als %1 Spalten.</translation>
    </message>
    <message>
        <source>The header names no reference or average column.</source>
        <translation>Die Kopfzeile nennt keine Bezugs- oder Mittelwertspalte.</translation>
    </message>
    <message>
        <source>The file holds more than %1 bins.</source>
        <translation>Die Datei enthält mehr als %1 Bins.</translation>
    </message>
    <message>
        <source>Line %1 does not hold one number for each column.</source>
        <translation>Zeile %1 enthält nicht für jede Spalte eine Zahl.</translation>
    </message>
    <message>
        <source>Line %1 holds a level outside %2 to %3 dBFS.</source>
        <translation>Zeile %1 enthält einen Pegel außerhalb von %2 bis %3 dBFS.</translation>
    </message>
    <message>
        <source>The file has no header naming the columns.</source>
        <translation>Die Datei hat keine Kopfzeile mit den Spaltennamen.</translation>
    </message>
    <message>
        <source>The file holds fewer than two bins.</source>
        <translation>Die Datei enthält weniger als zwei Bins.</translation>
    </message>
    <message>
        <source>The frequencies are not the bins of one transform.</source>
        <translation>Die Frequenzen sind nicht die Bins einer Transformation.</translation>
    </message>
</context>
<context>
    <name>MeterTexts</name>
    <message>
        <source>%1 Hz</source>
        <translation>%1 Hz</translation>
    </message>
    <message>
        <source>silence</source>
        <translation>Stille</translation>
    </message>
    <message>
        <source>%1 dBFS</source>
        <translation>%1 dBFS</translation>
    </message>
    <message>
        <source>%1 %2 cents</source>
        <translation>%1 %2 Cent</translation>
    </message>
    <message>
        <source>No spectrum yet.</source>
        <translation>Noch kein Spektrum.</translation>
    </message>
    <message>
        <source>logarithmic frequency axis</source>
        <translation>logarithmische Frequenzachse</translation>
    </message>
    <message>
        <source>linear frequency axis</source>
        <translation>lineare Frequenzachse</translation>
    </message>
    <message>
        <source>last block</source>
        <translation>letzter Block</translation>
    </message>
    <message>
        <source>exponential average over %1 s</source>
        <translation>exponentielles Mittel über %1 s</translation>
    </message>
    <message>
        <source>power average of %1 blocks</source>
        <translation>Leistungsmittel aus %1 Blöcken</translation>
    </message>
    <message>
        <source>%1 and peak hold</source>
        <translation>%1 und gehaltene Spitzen</translation>
    </message>
    <message>
        <source>Spectrum from 0 to %1 Hz, %2, %3 dB range, %4.</source>
        <translation>Spektrum von 0 bis %1 Hz, %2, %3 dB Umfang, %4.</translation>
    </message>
    <message>
        <source>Strongest peak at %1, %2.</source>
        <translation>Stärkste Spitze bei %1, %2.</translation>
    </message>
    <message>
        <source>No peak.</source>
        <translation>Keine Spitze.</translation>
    </message>
    <message>
        <source>%1 at %2, %3.</source>
        <translation>%1 bei %2, %3.</translation>
    </message>
    <message>
        <source>%1 dB</source>
        <translation>%1 dB</translation>
    </message>
    <message>
        <source>Difference of the %4 from the reference, from 0 to %1 Hz, %2, %3 dB across 0 dB.</source>
        <translation>Differenz zur Bezugskurve (%4) von 0 bis %1 Hz, %2, %3 dB um 0 dB.</translation>
    </message>
    <message>
        <source>A reference is drawn beside it.</source>
        <translation>Daneben ist eine Bezugskurve gezeichnet.</translation>
    </message>
    <message>
        <source>Spectrum from %1 to %2, %3, %4 dB range below %5, %6.</source>
        <translation>Spektrum von %1 bis %2, %3, %4 dB Umfang unter %5, %6.</translation>
    </message>
    <message>
        <source>Shown from %1 to %2.</source>
        <translation>Gezeigt von %1 bis %2.</translation>
    </message>
</context>
<context>
    <name>MeterWindow</name>
    <message>
        <source>Quavera Meter</source>
        <translation>Quavera-Messfenster</translation>
    </message>
    <message>
        <source>&amp;Size</source>
        <translation>&amp;Größe</translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation>&amp;Fenster</translation>
    </message>
    <message>
        <source>Hann</source>
        <translation>Hann</translation>
    </message>
    <message>
        <source>Hamming</source>
        <translation>Hamming</translation>
    </message>
    <message>
        <source>Blackman-Harris</source>
        <translation>Blackman-Harris</translation>
    </message>
    <message>
        <source>Flat-top</source>
        <translation>Flat-Top</translation>
    </message>
    <message>
        <source>&amp;Range</source>
        <translation>&amp;Umfang</translation>
    </message>
    <message>
        <source>Frequency a&amp;xis</source>
        <translation>Frequenz&amp;achse</translation>
    </message>
    <message>
        <source>Linear</source>
        <translation>Linear</translation>
    </message>
    <message>
        <source>Logarithmic</source>
        <translation>Logarithmisch</translation>
    </message>
    <message>
        <source>&amp;Averaging</source>
        <translation>&amp;Mittelung</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Exponential</source>
        <translation>Exponentiell</translation>
    </message>
    <message>
        <source>Power</source>
        <translation>Leistung</translation>
    </message>
    <message>
        <source>Time constant</source>
        <translation>Zeitkonstante</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>Blocks averaged</source>
        <translation>Gemittelte Blöcke</translation>
    </message>
    <message>
        <source> blocks</source>
        <translation> Blöcke</translation>
    </message>
    <message>
        <source>&amp;Peak hold</source>
        <translation>Ma&amp;x. halten</translation>
    </message>
    <message>
        <source>R&amp;eset</source>
        <translation>&amp;Zurücksetzen</translation>
    </message>
    <message>
        <source>Reset peak hold</source>
        <translation>Gehaltene Spitzenwerte zurücksetzen</translation>
    </message>
    <message>
        <source>Free&amp;ze</source>
        <translation>&amp;Einfrieren</translation>
    </message>
    <message>
        <source>Spectrum in dBFS</source>
        <translation>Spektrum in dBFS</translation>
    </message>
    <message>
        <source>Peak:</source>
        <translation>Spitze:</translation>
    </message>
    <message>
        <source>Peak frequency</source>
        <translation>Frequenz der Spitze</translation>
    </message>
    <message>
        <source>Peak level</source>
        <translation>Pegel der Spitze</translation>
    </message>
    <message>
        <source>Peak note</source>
        <translation>Ton der Spitze</translation>
    </message>
    <message>
        <source>Cursor:</source>
        <translation>Cursor:</translation>
    </message>
    <message>
        <source>Cursor</source>
        <translation>Cursor</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>Export &amp;PNG...</source>
        <translation>Als &amp;PNG exportieren …</translation>
    </message>
    <message>
        <source>&amp;Close</source>
        <translation>S&amp;chließen</translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation>Ctrl+W</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>BH 7-term</source>
        <translation>BH 7 Terme</translation>
    </message>
    <message>
        <source>Blackman-Harris of 7 terms: side lobes 178 dB down</source>
        <translation>Blackman-Harris mit 7 Termen: Nebenkeulen 178 dB tiefer</translation>
    </message>
    <message>
        <source>&amp;Export CSV...</source>
        <translation>Als CSV e&amp;xportieren …</translation>
    </message>
</context>
<context>
    <name>quavera::DistortionPanel</name>
    <message>
        <source>Z (none)</source>
        <translation>Z (keine)</translation>
    </message>
    <message>
        <source>A</source>
        <translation>A</translation>
    </message>
    <message>
        <source>The weighting of THD+N, SINAD, SNR and ENOB&apos;s noise and distortion</source>
        <translation>Die Bewertung von Rauschen und Verzerrung für THD+N, SINAD, SNR und ENOB</translation>
    </message>
    <message>
        <source>Order</source>
        <translation>Ordnung</translation>
    </message>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>dBFS</source>
        <translation>dBFS</translation>
    </message>
    <message>
        <source>dBc</source>
        <translation>dBc</translation>
    </message>
    <message>
        <source>Weighting</source>
        <translation>Bewertung</translation>
    </message>
    <message>
        <source>Fundamental</source>
        <translation>Grundton</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Pegel</translation>
    </message>
    <message>
        <source>THD</source>
        <translation>THD</translation>
    </message>
    <message>
        <source>THD+N</source>
        <translation>THD+N</translation>
    </message>
    <message>
        <source>SINAD</source>
        <translation>SINAD</translation>
    </message>
    <message>
        <source>SNR</source>
        <translation>SNR</translation>
    </message>
    <message>
        <source>SFDR</source>
        <translation>SFDR</translation>
    </message>
    <message>
        <source>ENOB</source>
        <translation>ENOB</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>Kanal</translation>
    </message>
    <message>
        <source>Blackman-Harris 7-term</source>
        <translation>Blackman-Harris mit 7 Termen</translation>
    </message>
    <message>
        <source>instrument floor</source>
        <translation>Eigenrauschen der Messung</translation>
    </message>
    <message>
        <source>band cut at</source>
        <translation>Band begrenzt bei</translation>
    </message>
    <message>
        <source>8-bit input</source>
        <translation>8-Bit-Eingang</translation>
    </message>
    <message>
        <source>few periods</source>
        <translation>wenige Perioden</translation>
    </message>
    <message>
        <source>A-weighted</source>
        <translation>A-bewertet</translation>
    </message>
    <message>
        <source>lost audio</source>
        <translation>verlorener Ton</translation>
    </message>
    <message>
        <source>clipping</source>
        <translation>Übersteuerung</translation>
    </message>
    <message>
        <source>bits</source>
        <translation>Bit</translation>
    </message>
</context>
<context>
    <name>quavera::InputMenu</name>
    <message>
        <source>Input</source>
        <translation>Eingang</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Standard</translation>
    </message>
    <message>
        <source>Default (%1)</source>
        <translation>Standard (%1)</translation>
    </message>
    <message>
        <source>%1 (gone)</source>
        <translation>%1 (weg)</translation>
    </message>
</context>
<context>
    <name>quavera::MeterInputControls</name>
    <message>
        <source>&amp;Input</source>
        <translation>E&amp;ingang</translation>
    </message>
    <message>
        <source>32-bit float</source>
        <translation>32-Bit-Gleitkomma</translation>
    </message>
    <message>
        <source>8-bit, as the main window records</source>
        <translation>8 Bit, wie das Hauptfenster aufnimmt</translation>
    </message>
    <message>
        <source>32-bit float: the source itself, at its own rate, every channel</source>
        <translation>32-Bit-Gleitkomma: die Quelle selbst, mit ihrer eigenen Rate, jeder Kanal</translation>
    </message>
    <message>
        <source>S&amp;ource</source>
        <translation>&amp;Quelle</translation>
    </message>
    <message>
        <source>As the main window</source>
        <translation>Wie das Hauptfenster</translation>
    </message>
    <message>
        <source>Cha&amp;nnels</source>
        <translation>&amp;Kanäle</translation>
    </message>
    <message>
        <source>R&amp;un</source>
        <translation>&amp;Läuft</translation>
    </message>
    <message>
        <source>All</source>
        <translation>Alle</translation>
    </message>
    <message>
        <source>Mean</source>
        <translation>Mittel</translation>
    </message>
</context>
<context>
    <name>quavera::MeterPlot</name>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>dBFS</source>
        <translation>dBFS</translation>
    </message>
    <message>
        <source>average</source>
        <translation>Mittelwert</translation>
    </message>
    <message>
        <source>last block</source>
        <translation>letzter Block</translation>
    </message>
    <message>
        <source>peak hold</source>
        <translation>gehaltene Spitzen</translation>
    </message>
    <message>
        <source>, average</source>
        <translation>, Mittelwert</translation>
    </message>
    <message>
        <source>peak hold: paler</source>
        <translation>gehaltene Spitzen: blasser</translation>
    </message>
    <message>
        <source>dB</source>
        <translation>dB</translation>
    </message>
    <message>
        <source>live − reference</source>
        <translation>aktuell − Bezug</translation>
    </message>
    <message>
        <source>reference: 0 dB</source>
        <translation>Bezug: 0 dB</translation>
    </message>
    <message>
        <source>reference</source>
        <translation>Bezugskurve</translation>
    </message>
</context>
<context>
    <name>quavera::MeterWindow</name>
    <message>
        <source>Recording</source>
        <translation>Aufnahme</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>Ton</translation>
    </message>
    <message>
        <source>Lost audio</source>
        <translation>Verlorener Ton</translation>
    </message>
    <message>
        <source>Clipping</source>
        <translation>Übersteuerung</translation>
    </message>
    <message>
        <source>Distortion</source>
        <translation>Verzerrung</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>A&amp;nsicht</translation>
    </message>
    <message>
        <source>About Quavera Meter</source>
        <translation>Über das Quavera-Messfenster</translation>
    </message>
    <message>
        <source>none</source>
        <translation>keine</translation>
    </message>
    <message>
        <source>Export CSV</source>
        <translation>Als CSV exportieren</translation>
    </message>
    <message>
        <source>Export PNG</source>
        <translation>Als PNG exportieren</translation>
    </message>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>PNG image (*.png)</source>
        <translation>PNG-Bild (*.png)</translation>
    </message>
    <message>
        <source>%1 dB</source>
        <translation>%1 dB</translation>
    </message>
    <message>
        <source>S&amp;pectrum</source>
        <translation>S&amp;pektrum</translation>
    </message>
    <message>
        <source>Spectro&amp;gram</source>
        <translation>Spektro&amp;gramm</translation>
    </message>
    <message>
        <source>Spectrum &amp;and Spectrogram</source>
        <translation>Spektrum &amp;und Spektrogramm</translation>
    </message>
    <message>
        <source>Export Spectrogram CS&amp;V...</source>
        <translation>Spektrogramm als CS&amp;V exportieren …</translation>
    </message>
    <message>
        <source>Export Spectrogram P&amp;NG...</source>
        <translation>Spektrogramm als P&amp;NG exportieren …</translation>
    </message>
    <message>
        <source>Mono, 8-bit</source>
        <translation>Mono, 8 Bit</translation>
    </message>
    <message>
        <source>%1 (the first of %2)</source>
        <translation>%1 (der erste von %2)</translation>
    </message>
    <message>
        <source>With every channel or their mean shown, the first is measured; choose one channel under Channels to measure it.</source>
        <translation>Werden alle Kanäle oder ihr Mittel gezeigt, wird der erste gemessen; wählen Sie unter Kanäle einen einzelnen Kanal, um ihn zu messen.</translation>
    </message>
    <message>
        <source>&amp;Zoom</source>
        <translation>&amp;Zoom</translation>
    </message>
    <message>
        <source>Shown as the difference from the reference, in dB</source>
        <translation>Als Differenz zur Bezugskurve gezeigt, in dB</translation>
    </message>
    <message>
        <source>The dashed line is the reference</source>
        <translation>Die gestrichelte Linie ist die Bezugskurve</translation>
    </message>
    <message>
        <source>Shown: %1 to %2, top at %3</source>
        <translation>Gezeigt: %1 bis %2, oben %3</translation>
    </message>
</context>
<context>
    <name>quavera::PlotMarkers</name>
    <message>
        <source>M%1: %2, %3</source>
        <translation>M%1: %2, %3</translation>
    </message>
    <message>
        <source>; from M%1: %2, %3 dB</source>
        <translation>; gegenüber M%1: %2, %3 dB</translation>
    </message>
    <message>
        <source>; from M%1: %2</source>
        <translation>; gegenüber M%1: %2</translation>
    </message>
    <message>
        <source>Markers:</source>
        <translation>Marker:</translation>
    </message>
    <message>
        <source>Click the spectrum or press M to set a marker (up to four); drag it, or pick it with 1 to 4 and move it with Left and Right (Shift: ten pixels, Ctrl: to the next peak); Delete or a right click removes it, Shift+Delete all.</source>
        <translation>Klicken Sie in das Spektrum oder drücken Sie M, um einen Marker zu setzen (bis zu vier); ziehen Sie ihn, oder wählen Sie ihn mit 1 bis 4 und verschieben Sie ihn mit Links und Rechts (Umschalt: zehn Pixel, Strg: zur nächsten Spitze); Entf oder ein Rechtsklick entfernt ihn, Umschalt+Entf alle.</translation>
    </message>
    <message>
        <source>Marker</source>
        <translation>Marker</translation>
    </message>
    <message>
        <source>Peak list</source>
        <translation>Spitzenliste</translation>
    </message>
    <message>
        <source>Pea&amp;ks listed</source>
        <translation>Spi&amp;tzen in der Liste</translation>
    </message>
    <message>
        <source>Strongest peaks</source>
        <translation>Stärkste Spitzen</translation>
    </message>
    <message>
        <source>Frequency</source>
        <translation>Frequenz</translation>
    </message>
    <message>
        <source>Level</source>
        <translation>Pegel</translation>
    </message>
    <message>
        <source>Note</source>
        <translation>Ton</translation>
    </message>
    <message>
        <source>Peaks standing %1 dB or more above the median of the %2 bins around them, read between bins</source>
        <translation>Spitzen, die %1 dB oder mehr über dem Median der %2 Bins um sie herum liegen, zwischen den Bins gelesen</translation>
    </message>
    <message>
        <source>Peak &amp;list</source>
        <translation>Spitzen&amp;liste</translation>
    </message>
    <message>
        <source>Marker %1</source>
        <translation>Marker %1</translation>
    </message>
</context>
<context>
    <name>quavera::PlotMenu</name>
    <message>
        <source>Measuring Window</source>
        <translation>Messfenster</translation>
    </message>
</context>
<context>
    <name>quavera::PlotZoom</name>
    <message>
        <source>Span and Top</source>
        <translation>Ausschnitt und Obergrenze</translation>
    </message>
    <message>
        <source>&amp;From (Hz):</source>
        <translation>&amp;Von (Hz):</translation>
    </message>
    <message>
        <source>&amp;To (Hz):</source>
        <translation>&amp;Bis (Hz):</translation>
    </message>
    <message>
        <source>Top &amp;level (dBFS):</source>
        <translation>&amp;Pegel oben (dBFS):</translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation>&amp;Vergrößern</translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation>Ver&amp;kleinern</translation>
    </message>
    <message>
        <source>&amp;Span and Top...</source>
        <translation>&amp;Ausschnitt und Obergrenze...</translation>
    </message>
    <message>
        <source>&amp;Reset Zoom</source>
        <translation>Zoom &amp;zurücksetzen</translation>
    </message>
</context>
<context>
    <name>quavera::ReferenceMenu</name>
    <message>
        <source>CSV (*.csv)</source>
        <translation>CSV (*.csv)</translation>
    </message>
    <message>
        <source>Reference &amp;Trace</source>
        <translation>&amp;Bezugskurve</translation>
    </message>
    <message>
        <source>&amp;Keep Shown Trace</source>
        <translation>Gezeigte Kurve &amp;merken</translation>
    </message>
    <message>
        <source>C&amp;lear</source>
        <translation>&amp;Löschen</translation>
    </message>
    <message>
        <source>&amp;Save Reference...</source>
        <translation>Bezugskurve &amp;speichern …</translation>
    </message>
    <message>
        <source>L&amp;oad Reference...</source>
        <translation>Bezugskurve l&amp;aden …</translation>
    </message>
    <message>
        <source>Show &amp;Difference</source>
        <translation>&amp;Differenz zeigen</translation>
    </message>
    <message>
        <source>Save Reference</source>
        <translation>Bezugskurve speichern</translation>
    </message>
    <message>
        <source>Load Reference</source>
        <translation>Bezugskurve laden</translation>
    </message>
    <message>
        <source>%1 was not loaded as a reference: %2</source>
        <translation>%1 wurde nicht als Bezugskurve geladen: %2</translation>
    </message>
</context>
<context>
    <name>quavera::SpectrogramPicture</name>
    <message>
        <source>Hz</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>s</source>
        <translation>s</translation>
    </message>
    <message>
        <source>dBFS</source>
        <translation>dBFS</translation>
    </message>
</context>
<context>
    <name>quavera::SpectrogramView</name>
    <message>
        <source>Viridis</source>
        <translation>Viridis</translation>
    </message>
    <message>
        <source>Grey</source>
        <translation>Grau</translation>
    </message>
    <message>
        <source>&amp;Colours</source>
        <translation>Fa&amp;rben</translation>
    </message>
    <message>
        <source> dBFS</source>
        <translation> dBFS</translation>
    </message>
    <message>
        <source>Fro&amp;m</source>
        <translation>&amp;Von</translation>
    </message>
    <message>
        <source>%1 dB</source>
        <translation>%1 dB</translation>
    </message>
    <message>
        <source>&amp;dB span</source>
        <translation>dB-S&amp;panne</translation>
    </message>
    <message>
        <source>&amp;Live</source>
        <translation>Ak&amp;tuell</translation>
    </message>
    <message>
        <source>Show the newest frames</source>
        <translation>Die neuesten Spektren zeigen</translation>
    </message>
    <message>
        <source>Cursor:</source>
        <translation>Cursor:</translation>
    </message>
    <message>
        <source>Spectrogram cursor</source>
        <translation>Spektrogramm-Cursor</translation>
    </message>
    <message>
        <source>Spectrogram in dBFS</source>
        <translation>Spektrogramm in dBFS</translation>
    </message>
    <message>
        <source>Spectrogram history</source>
        <translation>Verlauf des Spektrogramms</translation>
    </message>
    <message>
        <source>%1 s, %2, %3</source>
        <extracomment>The time, frequency and level under the mouse: &quot;12.35 s, 999.92 Hz, −5.9 dBFS&quot;.</extracomment>
        <translation>%1 s, %2, %3</translation>
    </message>
</context>
</TS>
