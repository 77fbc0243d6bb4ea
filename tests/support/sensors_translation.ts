<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- Test translation for the sensor catalogue: its entries differ by context and
     disambiguation, so a text translated under the wrong key shows at once. -->
<TS version="2.1" language="de_DE">
<context>
    <name>CSensorInfo</name>
    <message><source>Voltage</source><comment>Sensors List</comment><translation>Spannung</translation></message>
    <message><source>Empty</source><comment>Sensors List</comment><translation>Leer (Liste)</translation></message>
    <message><source>Empty</source><translation>Leer</translation></message>
    <message><source>S</source><comment>Seconds</comment><translation>S (Siemens)</translation></message>
    <message><source>S</source><comment>Sensors List</comment><translation>S (wrong key)</translation></message>
    <message><source>Wind speed</source><comment>Sensors List</comment><translation>Wind (CSensorInfo)</translation></message>
    <message><source>kph</source><comment>Sensors List</comment><translation>km/h (CSensorInfo)</translation></message>
    <message><source>mph</source><comment>Sensors List</comment><translation>mph (wrong context)</translation></message>
    <message><source>4 - 280km/h</source><comment>Sensors List</comment><translation>4 bis 280 km/h (CSensorInfo)</translation></message>
    <message><source>Speed 4 - 280km/h</source><comment>Sensors List</comment><translation>Tempo (wrong context)</translation></message>
    <message><source>°C</source><comment>Sensors List</comment><translation>Grad C</translation></message>
    <message><source>±12m/s²         |  ±12m/s²</source><comment>Sensors List</comment><translation>R1 übersetzt</translation></message>
    <message><source>W/m²</source><comment>Sensors List</comment><translation>Watt pro m²</translation></message>
    <message><source>Ammonium</source><translation>Ammonium (ISE)</translation></message>
    <message><source>ISE Amplifier</source><comment>ISE sensor</comment><translation>ISE-Verstärker</translation></message>
</context>
<context>
    <name>QObject</name>
    <message><source>Wind speed</source><comment>Sensors List</comment><translation>Wind (QObject)</translation></message>
    <message><source>mph</source><comment>Sensors List</comment><translation>mph (QObject)</translation></message>
    <message><source>knots</source><comment>Sensors List</comment><translation>Knoten (QObject)</translation></message>
    <message><source>Speed 4 - 280km/h</source><comment>Sensors List</comment><translation>Tempo (QObject)</translation></message>
    <message><source>Voltage</source><comment>Sensors List</comment><translation>Spannung (wrong context)</translation></message>
    <message><source>Acceleration</source><translation>Beschleunigung</translation></message>
</context>
</TS>
