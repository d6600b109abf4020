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
        <source>Record the source NAME (as --list-sources names it) instead of the sound server's default, in the window or with --peaks.</source>
        <translation>Nimmt die Quelle NAME (wie --list-sources sie nennt) statt der Standardquelle des Soundservers auf, im Fenster oder mit --peaks.</translation>
    </message>
    <message>
        <source>NAME</source>
        <translation>NAME</translation>
    </message>
    <message>
        <source>Print the sound server's sources, one a line: the name, a tab and the description; the default is marked "(default)". No window opens.</source>
        <translation>Gibt die Quellen des Soundservers aus, eine je Zeile: den Namen, einen Tabulator und die Beschreibung; die Standardquelle ist mit „(default)“ markiert. Es öffnet sich kein Fenster.</translation>
    </message>
    <message>
        <source>Record without a window and print one line per block of 512 samples: seconds since the first block, the strongest peak's frequency in Hz (between bins, Hann window) and its level in dBFS, separated by commas; both empty for a silent block and until --size samples are in. Ends after --seconds, or on SIGINT or SIGTERM.</source>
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
Without options it opens its window and records the sound server's default input.
The window also takes Qt's options, such as -platform NAME, -display DISPLAY and -style STYLE.</source>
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
        <source>Try 'quavera --help' for more information.</source>
        <translation>„quavera --help“ gibt weitere Informationen.</translation>
    </message>
    <message>
        <source>Record without a window for --seconds of sound (default 1) from the source's own 32-bit float stream (--source, else the default), at its own rate, and print the distortion and noise figures of its strongest tone once: THD and THD+N in % and dB, SINAD, SNR and SFDR in dB, ENOB, the fundamental and the harmonics 2 to 10, each figure with what limits it (input-floor, clipping, band-past-nyquist, few-periods). Exits with status 3 when a figure is outside a --limit.</source>
        <translation>Nimmt ohne Fenster --seconds Sekunden Klang (Vorgabe 1) aus dem eigenen 32-Bit-Float-Strom der Quelle (--source, sonst die Vorgabe) mit ihrer eigenen Rate auf und gibt einmal die Verzerrungs- und Rauschwerte ihres stärksten Tons aus: THD und THD+N in % und dB, SINAD, SNR und SFDR in dB, ENOB, die Grundwelle und die Harmonischen 2 bis 10, jeden Wert mit dem, was ihn begrenzt (input-floor, clipping, band-past-nyquist, few-periods). Endet mit Status 3, wenn ein Wert außerhalb eines --limit liegt.</translation>
    </message>
    <message>
        <source>With --measure: measure the tone nearest HZ instead of the strongest.</source>
        <translation>Mit --measure: misst den Ton, der HZ am nächsten liegt, statt des stärksten.</translation>
    </message>
    <message>
        <source>With --measure: the band of THD+N, SNR and the harmonics, in Hz (default 20-20000; cut at half the source's rate).</source>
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
        <source>512</source>
        <translation>512</translation>
    </message>
    <message>
        <source>1024</source>
        <translation>1024</translation>
    </message>
    <message>
        <source>2048</source>
        <translation>2048</translation>
    </message>
    <message>
        <source>4096</source>
        <translation>4096</translation>
    </message>
    <message>
        <source>8192</source>
        <translation>8192</translation>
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
        <source>48 dB</source>
        <translation>48 dB</translation>
    </message>
    <message>
        <source>72 dB</source>
        <translation>72 dB</translation>
    </message>
    <message>
        <source>96 dB</source>
        <translation>96 dB</translation>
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
        <translation>&amp;Spitzenwert halten</translation>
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
        <source>Export &amp;CSV...</source>
        <translation>Als &amp;CSV exportieren …</translation>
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
</context>
</TS>
