// Spectra on a keV axis, drawn by ECharts: the canvas renderer on screen,
// the SVG renderer for saving. Channel i sits at i * eV-per-channel / 1000.
import * as echarts from './lib/echarts.esm.min.mjs';

const LINE_COLOR = '#7a3b9a';

export class SpectrumPlot {
  constructor(box, lines) {
    this.box = box;
    this.lines = lines; // {symbol: {Z, lines: {name: [keV, weight]}}}
    this.chart = echarts.init(box, null, { renderer: 'canvas' });
    this.option = null;
    new ResizeObserver(() => this.chart.resize()).observe(box);
  }

  // spectra: [{name, label, channels: Int32Array}]; settings: {evPerChannel, log, elements}
  draw(spectra, settings) {
    this.option = optionFor(spectra, settings, this.lines);
    // Only the series are replaced: rebuilding the axes, legend and zoom
    // each time would cost a frame.
    this.chart.setOption(this.option, { replaceMerge: ['series'] });
  }

  png() {
    const url = this.chart.getDataURL({ type: 'png', pixelRatio: 2, backgroundColor: '#fff' });
    const bytes = Uint8Array.from(atob(url.slice(url.indexOf(',') + 1)), (c) => c.charCodeAt(0));
    return new Blob([bytes], { type: 'image/png' });
  }

  svg() {
    const { width, height } = this.box.getBoundingClientRect();
    const off = echarts.init(null, null, { renderer: 'svg', ssr: true,
      width: Math.round(width) || 800, height: Math.round(height) || 440 });
    off.setOption({ ...this.option, backgroundColor: '#fff' });
    const text = off.renderToSVGString();
    off.dispose();
    return new Blob([text], { type: 'image/svg+xml' });
  }
}

export function optionFor(spectra, { evPerChannel, log, elements }, lines) {
  const kevPerChannel = evPerChannel / 1000;
  let top = 0;
  const series = spectra.map((s) => {
    const n = s.channels.length;
    const data = new Array(n);
    for (let i = 0; i < n; ++i) {
      const y = s.channels[i];
      if (y > top) top = y;
      // A log axis has no place for counts of 0 or below: a gap there.
      data[i] = [i * kevPerChannel, log && y <= 0 ? null : y];
    }
    return {
      name: s.label ? `${s.name} (${s.label})` : s.name,
      type: 'line', data, showSymbol: false, symbol: 'none', sampling: 'lttb',
      lineStyle: { width: 1 }, animation: false, connectNulls: false,
    };
  });
  const markers = [];
  for (const typed of elements) {
    const symbol = typed[0].toUpperCase() + typed.slice(1).toLowerCase();
    const known = lines[symbol];
    if (!known) continue;
    for (const [line, [kev, weight]] of Object.entries(known.lines)) {
      if (weight < 0.05) continue;
      markers.push({ xAxis: kev, name: `${symbol} ${line}`,
        label: { formatter: `${symbol} ${line}`, rotate: 90, fontSize: 10 } });
    }
  }
  if (series.length && markers.length) {
    series[0].markLine = { symbol: 'none', silent: true, animation: false,
      lineStyle: { color: LINE_COLOR, type: 'dashed', width: 1 }, data: markers };
  }
  const lastKev = Math.max(0, ...spectra.map((s) => s.channels.length)) * kevPerChannel;
  return {
    animation: false,
    grid: { left: 64, right: 24, top: 40, bottom: 72 },
    legend: { top: 4, type: 'scroll' },
    tooltip: { trigger: 'axis', axisPointer: { type: 'line' },
      valueFormatter: (v) => (v === null ? '' : String(v)) },
    xAxis: { type: 'value', name: 'keV', nameLocation: 'middle', nameGap: 24,
      min: 0, max: lastKev || 1 },
    // Every key in both: a redraw merges into the axis that was there.
    yAxis: log
      ? { type: 'log', name: 'counts', min: 1, max: Math.max(10, top), logBase: 10 }
      : { type: 'value', name: 'counts', min: 0, max: null, logBase: 10 },
    dataZoom: [{ type: 'inside', xAxisIndex: 0, filterMode: 'none' },
               { type: 'slider', xAxisIndex: 0, filterMode: 'none', bottom: 8, showDataShadow: false }],
    series,
  };
}
