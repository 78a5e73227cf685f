<?xml version="1.0" encoding="UTF-8"?>
<!--
  TarvelReport.xsl: the default style sheet of TarvelModel reports.

  Turns a report into one self-contained HTML page, a dashboard of the run:
  - a summary first: the status of every execution and engine in colour and
    in words, their metrics (durations among them), the counts of objects per
    type and per operation, of mappings, classes, attributes, metrics and
    data sources, the notifications per severity as a small inline chart,
    and the worst problems, linked to where they are;
  - a table of contents;
  - the notifications, most severe first, each with the object it concerns
    (name, OID and a link to the object's row) and its message;
  - the engines with their status and metrics; the executions with their
    option groups (values, defaults, locked options marked) and metrics;
  - the objects grouped by class, the mappings, the data sources with their
    classes and class attributes.

  Every table shows at most max-rows rows (10000 by default, 0 for all) and
  says how many more the report holds. A small inline script pages the
  tables (100 rows a page) and filters them by text and by operation or
  severity; without the script every row is shown. Nothing is fetched: the
  style, the script and the chart are all in the page.

  tarvel-report html applies this sheet to a copy of a large report that
  keeps only the rows the page can show; that copy carries the counts of the
  whole report in an element of the page namespace (tp:Counts, the first
  child of the document element), which the sheet prefers to counting. A
  report given to xsltproc has no such element and the sheet counts itself,
  so both give the same page.

  XSLT 1.0 only, so that libxslt (xsltproc) and web browsers apply it.
-->
<xsl:stylesheet version="1.0"
                xmlns:xsl="http://www.w3.org/1999/XSL/Transform"
                xmlns:tp="urn:tarvel-report:page"
                exclude-result-prefixes="tp">

  <xsl:output method="html" encoding="UTF-8" indent="yes"
              doctype-system="about:legacy-compat"/>

  <xsl:strip-space elements="*"/>

  <!-- Rows per table; 0 shows every row. -->
  <xsl:param name="max-rows" select="10000"/>

  <xsl:variable name="limit"
                select="(number($max-rows) &gt; 0) * floor(number($max-rows))
                        + not(number($max-rows) &gt; 0) * 1000000000000"/>

  <!-- The counts of the whole report, when the tool trimmed it. -->
  <xsl:variable name="counts" select="/*/tp:Counts[1]"/>

  <xsl:variable name="upper" select="'ABCDEFGHIJKLMNOPQRSTUVWXYZ'"/>
  <xsl:variable name="lower" select="'abcdefghijklmnopqrstuvwxyz'"/>

  <!-- Keys only where each value names few nodes: libxslt files a node
       under its key value with a scan of the nodes already there, so a key
       of a million objects under one class would take hours to build. -->
  <!-- Class objects and class attributes by the "Id" that references hold. -->
  <xsl:key name="class-by-id" match="ClassObject | ClassAttr" use="@Id"/>
  <xsl:key name="option-sets-by-execution" match="OptionSet" use="generate-id(ancestor::Execution[1])"/>

  <!-- The rows of the tables, each found in one pass over the document. -->
  <xsl:variable name="allObjects" select="//*[self::Object or self::BaseObject]"/>
  <xsl:variable name="allNotifications" select="//Notification"/>
  <xsl:variable name="sevFatal" select="$allNotifications[@Sev = 'Fatal']"/>
  <xsl:variable name="sevError" select="$allNotifications[@Sev = 'Error']"/>
  <xsl:variable name="sevWarning" select="$allNotifications[@Sev = 'Warning']"/>
  <xsl:variable name="sevInfo" select="$allNotifications[@Sev = 'Info']"/>
  <xsl:variable name="sevDebug" select="$allNotifications[@Sev = 'Debug']"/>
  <xsl:variable name="sevTrace" select="$allNotifications[@Sev = 'Trace']"/>
  <xsl:variable name="sevOther"
                select="$allNotifications[string(@Sev) = '' or not(contains('|Trace|Debug|Info|Warning|Error|Fatal|', concat('|', @Sev, '|')))]"/>

  <!-- The attributes that every object element may carry; any other one is
       an attribute written in the compact form (option bit 1). -->
  <xsl:variable name="objectAttributes"
                select="'|Id|Name|isLocked|Hidden|Sensitive|Inactive|Deleted|Private|Oid|class|prop|oper|type|from|to|'"/>

  <!-- ==== Counts of the whole report ==================================== -->

  <xsl:variable name="nObjects">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@objects"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count($allObjects)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="nMappings">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@mappings"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count(//Mapping)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="nAttributes">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@attributes"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count(//Attribute)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="nMetrics">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@metrics"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count(//Metric)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="nClasses">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@classes"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count(//ClassObject)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="nDataSources">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@dataSources"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count(//DataSource)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>
  <xsl:variable name="nNotifications">
    <xsl:choose>
      <xsl:when test="$counts"><xsl:value-of select="$counts/@notifications"/></xsl:when>
      <xsl:otherwise><xsl:value-of select="count($allNotifications)"/></xsl:otherwise>
    </xsl:choose>
  </xsl:variable>

  <!-- Notifications of one severity name ("" for unknown ones). -->
  <xsl:template name="severity-total">
    <xsl:param name="severity"/>
    <xsl:choose>
      <xsl:when test="$counts">
        <xsl:value-of select="sum($counts/tp:Severity[@name = $severity]/@n)"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="count($allNotifications[@Sev = $severity])"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <xsl:variable name="nFatal"><xsl:call-template name="severity-total"><xsl:with-param name="severity" select="'Fatal'"/></xsl:call-template></xsl:variable>
  <xsl:variable name="nError"><xsl:call-template name="severity-total"><xsl:with-param name="severity" select="'Error'"/></xsl:call-template></xsl:variable>
  <xsl:variable name="nWarning"><xsl:call-template name="severity-total"><xsl:with-param name="severity" select="'Warning'"/></xsl:call-template></xsl:variable>
  <xsl:variable name="nInfo"><xsl:call-template name="severity-total"><xsl:with-param name="severity" select="'Info'"/></xsl:call-template></xsl:variable>
  <xsl:variable name="nDebug"><xsl:call-template name="severity-total"><xsl:with-param name="severity" select="'Debug'"/></xsl:call-template></xsl:variable>
  <xsl:variable name="nTrace"><xsl:call-template name="severity-total"><xsl:with-param name="severity" select="'Trace'"/></xsl:call-template></xsl:variable>

  <!-- The objects of one class reference ("" for objects without class). -->
  <xsl:template name="class-total">
    <xsl:param name="class"/>
    <xsl:choose>
      <xsl:when test="$counts">
        <xsl:value-of select="sum($counts/tp:Class[@ref = $class]/@n)"/>
      </xsl:when>
      <xsl:otherwise>
        <xsl:value-of select="count($allObjects[string(@class) = $class])"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ==== The page ====================================================== -->

  <xsl:template match="/">
    <xsl:variable name="executions" select="//Execution"/>
    <xsl:variable name="engines" select="//Engine"/>
    <html lang="en">
      <head>
        <meta name="viewport" content="width=device-width, initial-scale=1"/>
        <title>
          <xsl:text>Transfer report</xsl:text>
          <xsl:if test="$executions[@Name]">
            <xsl:text>: </xsl:text>
            <xsl:value-of select="$executions[@Name][1]/@Name"/>
          </xsl:if>
        </title>
        <xsl:call-template name="style"/>
      </head>
      <body>
        <header class="top">
          <h1>
            <xsl:text>Transfer report</xsl:text>
            <xsl:if test="$executions[@Name]">
              <xsl:text>: </xsl:text>
              <xsl:value-of select="$executions[@Name][1]/@Name"/>
            </xsl:if>
          </h1>
          <xsl:call-template name="overall-status">
            <xsl:with-param name="nodes" select="$executions | $engines"/>
          </xsl:call-template>
        </header>

        <xsl:call-template name="summary">
          <xsl:with-param name="executions" select="$executions"/>
          <xsl:with-param name="engines" select="$engines"/>
        </xsl:call-template>
        <xsl:call-template name="contents"/>
        <xsl:call-template name="notifications"/>
        <xsl:call-template name="engines">
          <xsl:with-param name="engines" select="$engines"/>
        </xsl:call-template>
        <xsl:call-template name="executions">
          <xsl:with-param name="executions" select="$executions"/>
        </xsl:call-template>
        <xsl:call-template name="objects"/>
        <xsl:call-template name="mappings"/>
        <xsl:call-template name="data-sources"/>
        <footer class="foot">
          <xsl:text>Made from the report by the TarvelModel report style sheet.</xsl:text>
        </footer>
        <xsl:call-template name="script"/>
      </body>
    </html>
  </xsl:template>

  <!-- The worst status of the executions and engines, as one badge. -->
  <xsl:template name="overall-status">
    <xsl:param name="nodes"/>
    <xsl:variable name="worst">
      <xsl:choose>
        <xsl:when test="$nodes[@status = 'Abort']">Abort</xsl:when>
        <xsl:when test="$nodes[@status = 'Error']">Error</xsl:when>
        <xsl:when test="$nodes[@status = 'Warning']">Warning</xsl:when>
        <xsl:when test="$nodes[@status = 'Succeeded']">Succeeded</xsl:when>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="string($worst) != ''">
      <p class="overall">
        <xsl:text>Run </xsl:text>
        <xsl:call-template name="status-badge">
          <xsl:with-param name="status" select="string($worst)"/>
        </xsl:call-template>
      </p>
    </xsl:if>
  </xsl:template>

  <xsl:template name="status-badge">
    <xsl:param name="status"/>
    <xsl:choose>
      <xsl:when test="$status = 'Succeeded' or $status = 'Warning' or $status = 'Error' or $status = 'Abort'">
        <span class="badge status-{$status}"><xsl:value-of select="$status"/></span>
      </xsl:when>
      <xsl:otherwise><span class="badge status-none">No status</span></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ==== Summary ======================================================= -->

  <xsl:template name="summary">
    <xsl:param name="executions"/>
    <xsl:param name="engines"/>
    <section id="summary">
      <h2>Summary</h2>
      <div class="cards">
        <xsl:for-each select="$executions | $engines">
          <div class="card card-{local-name()}">
            <div class="card-kind"><xsl:value-of select="local-name()"/></div>
            <div class="card-name"><xsl:value-of select="@Name"/></div>
            <div>
              <xsl:call-template name="status-badge">
                <xsl:with-param name="status" select="string(@status)"/>
              </xsl:call-template>
              <xsl:if test="@version">
                <span class="muted"><xsl:text> version </xsl:text><xsl:value-of select="@version"/></span>
              </xsl:if>
            </div>
            <xsl:if test="Metric">
              <dl class="card-metrics">
                <xsl:for-each select="Metric[position() &lt;= 8]">
                  <dt><xsl:call-template name="label"/></dt>
                  <dd class="summary-metric"><xsl:call-template name="values"/></dd>
                </xsl:for-each>
              </dl>
            </xsl:if>
          </div>
        </xsl:for-each>
      </div>

      <!-- The worst problems: up to three fatal notifications, then errors.
           No more than max-rows of them, so that a trimmed report, which
           keeps max-rows notifications of each severity, lists the same. -->
      <xsl:variable name="worst" select="(3 &gt; $limit) * $limit + not(3 &gt; $limit) * 3"/>
      <xsl:if test="$sevFatal or $sevError">
        <div class="problems">
          <h3>Worst problems</h3>
          <ul>
            <xsl:apply-templates mode="problem" select="$sevFatal[position() &lt;= $worst]"/>
            <xsl:apply-templates mode="problem" select="$sevError[position() &lt;= $worst - count($sevFatal)]"/>
          </ul>
        </div>
      </xsl:if>

      <div class="panels">
        <div class="panel">
          <h3>Counts</h3>
          <table class="counts">
            <tbody>
              <tr><th>Objects</th><td class="count" id="count-objects"><xsl:value-of select="format-number($nObjects, '#,##0')"/></td></tr>
              <tr><th>Mappings</th><td class="count" id="count-mappings"><xsl:value-of select="format-number($nMappings, '#,##0')"/></td></tr>
              <tr><th>Classes</th><td class="count" id="count-classes"><xsl:value-of select="format-number($nClasses, '#,##0')"/></td></tr>
              <tr><th>Attributes</th><td class="count" id="count-attributes"><xsl:value-of select="format-number($nAttributes, '#,##0')"/></td></tr>
              <tr><th>Metrics</th><td class="count" id="count-metrics"><xsl:value-of select="format-number($nMetrics, '#,##0')"/></td></tr>
              <tr><th>Data sources</th><td class="count" id="count-data-sources"><xsl:value-of select="format-number($nDataSources, '#,##0')"/></td></tr>
              <tr><th>Notifications</th><td class="count" id="count-notifications"><xsl:value-of select="format-number($nNotifications, '#,##0')"/></td></tr>
            </tbody>
          </table>
        </div>
        <div class="panel">
          <h3>Objects per type</h3>
          <xsl:call-template name="breakdown">
            <xsl:with-param name="what" select="'type'"/>
          </xsl:call-template>
        </div>
        <div class="panel">
          <h3>Objects per operation</h3>
          <xsl:call-template name="breakdown">
            <xsl:with-param name="what" select="'operation'"/>
          </xsl:call-template>
        </div>
        <div class="panel">
          <h3>Notifications per severity</h3>
          <xsl:call-template name="severity-chart"/>
        </div>
      </div>
    </section>
  </xsl:template>

  <!-- One of the worst problems: the notification, linked to its row, and
       the object it concerns, linked to the object's row. -->
  <xsl:template match="Notification" mode="problem">
    <xsl:variable name="object" select="ancestor::*[self::Object or self::BaseObject or self::Mapping][1]"/>
    <li class="problem sev-{@Sev}">
      <span class="sev-tag"><xsl:value-of select="@Sev"/></span>
      <xsl:text> </xsl:text>
      <a href="#n-{@Id}"><xsl:value-of select="@Name"/></a>
      <xsl:if test="@msg">
        <xsl:text>: </xsl:text><xsl:value-of select="@msg"/>
      </xsl:if>
      <xsl:choose>
        <xsl:when test="$object">
          <xsl:text> · </xsl:text>
          <a href="#n-{$object/@Id}"><xsl:value-of select="$object/@Name"/></a>
          <xsl:if test="$object/@Oid">
            <xsl:text> OID </xsl:text><span class="oid"><xsl:value-of select="$object/@Oid"/></span>
          </xsl:if>
        </xsl:when>
        <xsl:when test="../@Name">
          <xsl:text> · </xsl:text>
          <span class="muted"><xsl:value-of select="concat(local-name(..), ' ', ../@Name)"/></span>
        </xsl:when>
      </xsl:choose>
    </li>
  </xsl:template>

  <!-- Objects counted per type (the object types in their fixed order) or
       per operation (in the order in which the operations first appear; the
       first twelve, then the others together). Each count is one pass
       over the objects, so that a report of millions of objects stays
       quick. -->
  <xsl:template name="breakdown">
    <xsl:param name="what"/>
    <table class="breakdown breakdown-{$what}">
      <tbody>
        <xsl:choose>
          <xsl:when test="$what = 'type'">
            <xsl:call-template name="type-rows">
              <xsl:with-param name="types" select="'|Reference|Port|Connection|Instance|Representation|RepInstance|Entity|Relation|'"/>
            </xsl:call-template>
          </xsl:when>
          <xsl:when test="$counts">
            <xsl:for-each select="$counts/tp:Operation[position() &lt;= 12]">
              <xsl:call-template name="breakdown-row">
                <xsl:with-param name="name" select="string(@name)"/>
                <xsl:with-param name="n" select="number(@n)"/>
                <xsl:with-param name="empty" select="'(none)'"/>
              </xsl:call-template>
            </xsl:for-each>
            <xsl:if test="$counts/tp:Operation[13]">
              <xsl:call-template name="breakdown-row">
                <xsl:with-param name="name" select="'Other operations'"/>
                <xsl:with-param name="n" select="sum($counts/tp:Operation[position() &gt; 12]/@n)"/>
              </xsl:call-template>
            </xsl:if>
          </xsl:when>
          <xsl:otherwise>
            <xsl:call-template name="operation-rows">
              <xsl:with-param name="rest" select="$allObjects"/>
            </xsl:call-template>
          </xsl:otherwise>
        </xsl:choose>
        <xsl:if test="number($nObjects) = 0">
          <tr><td class="empty">No object.</td></tr>
        </xsl:if>
      </tbody>
    </table>
  </xsl:template>

  <!-- One row per object type with objects: objects without a type first,
       then each name of the list types ("|A|B|"). -->
  <xsl:template name="type-rows">
    <xsl:param name="types"/>
    <xsl:param name="type" select="''"/>
    <xsl:variable name="n">
      <xsl:choose>
        <xsl:when test="$counts"><xsl:value-of select="sum($counts/tp:Type[@name = $type]/@n)"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="count($allObjects[string(@type) = $type])"/></xsl:otherwise>
      </xsl:choose>
    </xsl:variable>
    <xsl:if test="number($n) &gt; 0">
      <xsl:call-template name="breakdown-row">
        <xsl:with-param name="name" select="$type"/>
        <xsl:with-param name="n" select="number($n)"/>
        <xsl:with-param name="empty" select="'Unknown'"/>
      </xsl:call-template>
    </xsl:if>
    <xsl:variable name="next" select="substring-before(substring($types, 2), '|')"/>
    <xsl:if test="$next != ''">
      <xsl:call-template name="type-rows">
        <xsl:with-param name="types" select="substring($types, string-length($next) + 2)"/>
        <xsl:with-param name="type" select="$next"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- The operations of the objects rest, one after the other: the first
       object's operation, counted, then the objects with other operations. -->
  <xsl:template name="operation-rows">
    <xsl:param name="rest"/>
    <xsl:param name="shown" select="0"/>
    <xsl:if test="$rest">
      <xsl:choose>
        <xsl:when test="$shown &lt; 12">
          <xsl:variable name="operation" select="string($rest[1]/@oper)"/>
          <xsl:variable name="others" select="$rest[string(@oper) != $operation]"/>
          <xsl:call-template name="breakdown-row">
            <xsl:with-param name="name" select="$operation"/>
            <xsl:with-param name="n" select="count($rest) - count($others)"/>
            <xsl:with-param name="empty" select="'(none)'"/>
          </xsl:call-template>
          <xsl:call-template name="operation-rows">
            <xsl:with-param name="rest" select="$others"/>
            <xsl:with-param name="shown" select="$shown + 1"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise>
          <xsl:call-template name="breakdown-row">
            <xsl:with-param name="name" select="'Other operations'"/>
            <xsl:with-param name="n" select="count($rest)"/>
          </xsl:call-template>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <xsl:template name="breakdown-row">
    <xsl:param name="name"/>
    <xsl:param name="n"/>
    <xsl:param name="empty" select="''"/>
    <tr>
      <th>
        <xsl:choose>
          <xsl:when test="$name != ''"><xsl:value-of select="$name"/></xsl:when>
          <xsl:otherwise><span class="muted"><xsl:value-of select="$empty"/></span></xsl:otherwise>
        </xsl:choose>
      </th>
      <td class="count"><xsl:value-of select="format-number($n, '#,##0')"/></td>
      <td class="bar-cell">
        <span class="bar" style="width: {round(100 * $n div number($nObjects))}%"></span>
      </td>
    </tr>
  </xsl:template>

  <!-- The notification counts per severity as a bar chart in inline SVG. -->
  <xsl:template name="severity-chart">
    <xsl:variable name="m1" select="(number($nFatal) &gt; number($nError)) * number($nFatal) + not(number($nFatal) &gt; number($nError)) * number($nError)"/>
    <xsl:variable name="m2" select="(number($nWarning) &gt; number($nInfo)) * number($nWarning) + not(number($nWarning) &gt; number($nInfo)) * number($nInfo)"/>
    <xsl:variable name="m3" select="(number($nDebug) &gt; number($nTrace)) * number($nDebug) + not(number($nDebug) &gt; number($nTrace)) * number($nTrace)"/>
    <xsl:variable name="m4" select="($m1 &gt; $m2) * $m1 + not($m1 &gt; $m2) * $m2"/>
    <xsl:variable name="max" select="($m4 &gt; $m3) * $m4 + not($m4 &gt; $m3) * $m3"/>
    <svg xmlns="http://www.w3.org/2000/svg" class="chart" width="340" height="150" viewBox="0 0 340 150" role="img" aria-label="Notifications per severity">
      <xsl:call-template name="severity-bar">
        <xsl:with-param name="row" select="0"/><xsl:with-param name="severity" select="'Fatal'"/>
        <xsl:with-param name="n" select="number($nFatal)"/><xsl:with-param name="max" select="$max"/>
        <xsl:with-param name="colour" select="'#7a0010'"/>
      </xsl:call-template>
      <xsl:call-template name="severity-bar">
        <xsl:with-param name="row" select="1"/><xsl:with-param name="severity" select="'Error'"/>
        <xsl:with-param name="n" select="number($nError)"/><xsl:with-param name="max" select="$max"/>
        <xsl:with-param name="colour" select="'#d12a2a'"/>
      </xsl:call-template>
      <xsl:call-template name="severity-bar">
        <xsl:with-param name="row" select="2"/><xsl:with-param name="severity" select="'Warning'"/>
        <xsl:with-param name="n" select="number($nWarning)"/><xsl:with-param name="max" select="$max"/>
        <xsl:with-param name="colour" select="'#e09b00'"/>
      </xsl:call-template>
      <xsl:call-template name="severity-bar">
        <xsl:with-param name="row" select="3"/><xsl:with-param name="severity" select="'Info'"/>
        <xsl:with-param name="n" select="number($nInfo)"/><xsl:with-param name="max" select="$max"/>
        <xsl:with-param name="colour" select="'#2f7fd0'"/>
      </xsl:call-template>
      <xsl:call-template name="severity-bar">
        <xsl:with-param name="row" select="4"/><xsl:with-param name="severity" select="'Debug'"/>
        <xsl:with-param name="n" select="number($nDebug)"/><xsl:with-param name="max" select="$max"/>
        <xsl:with-param name="colour" select="'#7f8fa6'"/>
      </xsl:call-template>
      <xsl:call-template name="severity-bar">
        <xsl:with-param name="row" select="5"/><xsl:with-param name="severity" select="'Trace'"/>
        <xsl:with-param name="n" select="number($nTrace)"/><xsl:with-param name="max" select="$max"/>
        <xsl:with-param name="colour" select="'#b5bcc6'"/>
      </xsl:call-template>
    </svg>
  </xsl:template>

  <xsl:template name="severity-bar">
    <xsl:param name="row"/>
    <xsl:param name="severity"/>
    <xsl:param name="n"/>
    <xsl:param name="max"/>
    <xsl:param name="colour"/>
    <xsl:variable name="y" select="$row * 24 + 4"/>
    <xsl:variable name="width" select="round(190 * $n div ($max + ($max = 0)))"/>
    <g xmlns="http://www.w3.org/2000/svg" class="severity-bar" data-severity="{$severity}">
      <text x="0" y="{$y + 14}" font-size="12" fill="#333"><xsl:value-of select="$severity"/></text>
      <rect x="62" y="{$y}" width="190" height="18" fill="#eef1f5" rx="3"/>
      <xsl:if test="$n &gt; 0">
        <rect x="62" y="{$y}" width="{$width + ($width = 0) * 2}" height="18" fill="{$colour}" rx="3"/>
      </xsl:if>
      <text x="260" y="{$y + 14}" font-size="12" font-weight="bold" fill="#222" class="severity-count">
        <xsl:value-of select="format-number($n, '#,##0')"/>
      </text>
    </g>
  </xsl:template>

  <!-- ==== Table of contents ============================================= -->

  <xsl:template name="contents">
    <nav id="contents">
      <h2>Contents</h2>
      <ol>
        <li><a href="#summary">Summary</a></li>
        <li><a href="#notifications">Notifications</a> <span class="muted"><xsl:value-of select="concat(' ', format-number($nNotifications, '#,##0'))"/></span></li>
        <li><a href="#engines">Engines</a> <span class="muted"><xsl:value-of select="concat(' ', count(//Engine))"/></span></li>
        <li>
          <a href="#executions">Executions</a> <span class="muted"><xsl:value-of select="concat(' ', count(//Execution))"/></span>
        </li>
        <li>
          <a href="#objects">Objects</a> <span class="muted"><xsl:value-of select="concat(' ', format-number($nObjects, '#,##0'))"/></span>
          <xsl:if test="number($nObjects) &gt; 0">
            <ol>
              <xsl:call-template name="class-groups">
                <xsl:with-param name="part" select="'contents'"/>
              </xsl:call-template>
            </ol>
          </xsl:if>
        </li>
        <li><a href="#mappings">Mappings</a> <span class="muted"><xsl:value-of select="concat(' ', format-number($nMappings, '#,##0'))"/></span></li>
        <li><a href="#data-sources">Data sources</a> <span class="muted"><xsl:value-of select="concat(' ', format-number($nDataSources, '#,##0'))"/></span></li>
      </ol>
    </nav>
  </xsl:template>

  <!-- The name of the class that the reference class names. -->
  <xsl:template name="class-title">
    <xsl:param name="class" select="string(@class)"/>
    <xsl:variable name="classNode" select="key('class-by-id', $class)"/>
    <xsl:choose>
      <xsl:when test="$class = ''">Without class</xsl:when>
      <xsl:when test="$classNode/@Name"><xsl:value-of select="$classNode/@Name"/></xsl:when>
      <xsl:otherwise>
        <xsl:text>Class #</xsl:text><xsl:value-of select="$class"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The groups of objects by class, as entries of the contents (part
       'contents') or as the tables of the objects section, in the order in
       which their classes first appear; seen lists the classes done so far
       ("|14|16|"). At most 200 groups. -->
  <xsl:template name="class-groups">
    <xsl:param name="part"/>
    <xsl:param name="seen" select="'|'"/>
    <xsl:param name="shown" select="0"/>
    <xsl:variable name="next" select="$allObjects[not(contains($seen, concat('|', string(@class), '|')))][1]"/>
    <xsl:if test="$next">
      <xsl:choose>
        <xsl:when test="$shown &lt; 200">
          <xsl:call-template name="class-group">
            <xsl:with-param name="part" select="$part"/>
            <xsl:with-param name="class" select="string($next/@class)"/>
          </xsl:call-template>
          <xsl:call-template name="class-groups">
            <xsl:with-param name="part" select="$part"/>
            <xsl:with-param name="seen" select="concat($seen, string($next/@class), '|')"/>
            <xsl:with-param name="shown" select="$shown + 1"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:when test="$part = 'contents'">
          <li class="muted">more classes</li>
        </xsl:when>
        <xsl:otherwise>
          <p class="more">The objects of further classes are not listed.</p>
        </xsl:otherwise>
      </xsl:choose>
    </xsl:if>
  </xsl:template>

  <xsl:template name="class-group">
    <xsl:param name="part"/>
    <xsl:param name="class"/>
    <xsl:choose>
      <xsl:when test="$part = 'contents'">
        <li>
          <a href="#class-{$class}">
            <xsl:call-template name="class-title">
              <xsl:with-param name="class" select="$class"/>
            </xsl:call-template>
          </a>
        </li>
      </xsl:when>
      <xsl:otherwise>
        <xsl:variable name="classNode" select="key('class-by-id', $class)"/>
        <xsl:variable name="total">
          <xsl:call-template name="class-total">
            <xsl:with-param name="class" select="$class"/>
          </xsl:call-template>
        </xsl:variable>
        <div class="block object-group" id="class-{$class}">
          <h3>
            <xsl:call-template name="class-title">
              <xsl:with-param name="class" select="$class"/>
            </xsl:call-template>
            <xsl:if test="$classNode/@type">
              <span class="muted"><xsl:text> </xsl:text><xsl:value-of select="$classNode/@type"/></span>
            </xsl:if>
            <span class="muted">
              <xsl:value-of select="concat(', ', format-number($total, '#,##0'), ' object')"/>
              <xsl:if test="number($total) != 1">s</xsl:if>
            </span>
          </h3>
          <table class="paged objects" data-kind="Operation">
            <thead>
              <tr>
                <th>Object</th><th>Type</th><th>OID</th><th>Operation</th>
                <th>Properties</th><th>Attributes</th><th>Links</th>
              </tr>
            </thead>
            <tbody>
              <xsl:apply-templates mode="row" select="$allObjects[string(@class) = $class][position() &lt;= $limit]"/>
            </tbody>
          </table>
          <xsl:call-template name="more">
            <xsl:with-param name="total" select="number($total)"/>
            <xsl:with-param name="what" select="'objects of this class'"/>
          </xsl:call-template>
        </div>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- "Showing the first N of M ...; K more in the report." -->
  <xsl:template name="more">
    <xsl:param name="total"/>
    <xsl:param name="what"/>
    <xsl:if test="$total &gt; $limit">
      <p class="more">
        <xsl:text>Showing the first </xsl:text>
        <xsl:value-of select="format-number($limit, '#,##0')"/>
        <xsl:text> of </xsl:text>
        <xsl:value-of select="format-number($total, '#,##0')"/>
        <xsl:text> </xsl:text>
        <xsl:value-of select="$what"/>
        <xsl:text>: </xsl:text>
        <strong><xsl:value-of select="format-number($total - $limit, '#,##0')"/> more</strong>
        <xsl:text> in the report.</xsl:text>
      </p>
    </xsl:if>
  </xsl:template>

  <!-- ==== Notifications ================================================= -->

  <xsl:template name="notifications">
    <section id="notifications">
      <h2>Notifications</h2>
      <xsl:choose>
        <xsl:when test="number($nNotifications) &gt; 0">
          <xsl:variable name="kFatal" select="count($sevFatal)"/>
          <xsl:variable name="kError" select="$kFatal + count($sevError)"/>
          <xsl:variable name="kWarning" select="$kError + count($sevWarning)"/>
          <xsl:variable name="kInfo" select="$kWarning + count($sevInfo)"/>
          <xsl:variable name="kDebug" select="$kInfo + count($sevDebug)"/>
          <xsl:variable name="kTrace" select="$kDebug + count($sevTrace)"/>
          <table class="paged notifications" data-kind="Severity">
            <thead>
              <tr>
                <th>Severity</th><th>Code</th><th>Message</th><th>Object</th><th>OID</th><th>Class</th><th>Under</th>
              </tr>
            </thead>
            <tbody>
              <xsl:apply-templates mode="row" select="$sevFatal[position() &lt;= $limit]">
                <xsl:with-param name="severity" select="'Fatal'"/>
              </xsl:apply-templates>
              <xsl:apply-templates mode="row" select="$sevError[position() &lt;= $limit - $kFatal]">
                <xsl:with-param name="severity" select="'Error'"/>
              </xsl:apply-templates>
              <xsl:apply-templates mode="row" select="$sevWarning[position() &lt;= $limit - $kError]">
                <xsl:with-param name="severity" select="'Warning'"/>
              </xsl:apply-templates>
              <xsl:apply-templates mode="row" select="$sevInfo[position() &lt;= $limit - $kWarning]">
                <xsl:with-param name="severity" select="'Info'"/>
              </xsl:apply-templates>
              <xsl:apply-templates mode="row" select="$sevDebug[position() &lt;= $limit - $kInfo]">
                <xsl:with-param name="severity" select="'Debug'"/>
              </xsl:apply-templates>
              <xsl:apply-templates mode="row" select="$sevTrace[position() &lt;= $limit - $kDebug]">
                <xsl:with-param name="severity" select="'Trace'"/>
              </xsl:apply-templates>
              <xsl:apply-templates mode="row" select="$sevOther[position() &lt;= $limit - $kTrace]">
                <xsl:with-param name="severity" select="'Unknown'"/>
              </xsl:apply-templates>
            </tbody>
          </table>
          <xsl:call-template name="more">
            <xsl:with-param name="total" select="number($nNotifications)"/>
            <xsl:with-param name="what" select="'notifications'"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise><p class="empty">No notification.</p></xsl:otherwise>
      </xsl:choose>
    </section>
  </xsl:template>

  <!-- severity: the notification's severity name, "Unknown" for none. -->
  <xsl:template match="Notification" mode="row">
    <xsl:param name="severity"/>
    <!-- A notification lies under its object, or under one of the object's
         attributes; the object is the nearest object-like ancestor. -->
    <xsl:variable name="object" select="ancestor::*[self::Object or self::BaseObject or self::Mapping][1]"/>
    <tr id="n-{@Id}" class="sev-{$severity}" data-kind="{$severity}">
      <td class="notification-severity"><span class="sev-tag"><xsl:value-of select="$severity"/></span></td>
      <td class="notification-name"><xsl:value-of select="@Name"/></td>
      <td class="notification-message"><xsl:value-of select="@msg"/></td>
      <xsl:choose>
        <xsl:when test="$object">
          <td class="notification-object">
            <a href="#n-{$object/@Id}"><xsl:value-of select="$object/@Name"/></a>
            <xsl:if test="parent::Attribute">
              <span class="muted"><xsl:text> / </xsl:text><xsl:value-of select="../@Name"/></span>
            </xsl:if>
          </td>
          <td class="notification-oid oid"><xsl:value-of select="$object/@Oid"/></td>
          <td class="notification-class">
            <xsl:if test="$object/@class">
              <xsl:call-template name="class-title">
                <xsl:with-param name="class" select="string($object/@class)"/>
              </xsl:call-template>
            </xsl:if>
          </td>
        </xsl:when>
        <xsl:otherwise>
          <td class="notification-object muted">
            <xsl:value-of select="local-name(..)"/>
            <xsl:if test="../@Name">
              <xsl:text> </xsl:text><xsl:value-of select="../@Name"/>
            </xsl:if>
          </td>
          <td></td>
          <td></td>
        </xsl:otherwise>
      </xsl:choose>
      <td class="notification-under muted">
        <xsl:value-of select="ancestor::*[self::Execution or self::Engine or self::DataSource][1]/@Name"/>
      </td>
    </tr>
  </xsl:template>

  <!-- ==== Engines ======================================================= -->

  <xsl:template name="engines">
    <xsl:param name="engines"/>
    <section id="engines">
      <h2>Engines</h2>
      <xsl:choose>
        <xsl:when test="$engines">
          <xsl:for-each select="$engines">
            <div class="block engine" id="n-{@Id}">
              <h3>
                <xsl:value-of select="@Name"/>
                <xsl:text> </xsl:text>
                <xsl:call-template name="status-badge">
                  <xsl:with-param name="status" select="string(@status)"/>
                </xsl:call-template>
              </h3>
              <p class="muted">
                <xsl:text>In execution </xsl:text>
                <xsl:value-of select="ancestor::Execution[1]/@Name"/>
                <xsl:text>.</xsl:text>
              </p>
              <xsl:call-template name="metric-table"/>
            </div>
          </xsl:for-each>
        </xsl:when>
        <xsl:otherwise><p class="empty">No engine.</p></xsl:otherwise>
      </xsl:choose>
    </section>
  </xsl:template>

  <!-- The metrics that are children of the node in context. -->
  <xsl:template name="metric-table">
    <xsl:choose>
      <xsl:when test="Metric">
        <table class="metrics">
          <thead><tr><th>Metric</th><th>Label</th><th>Type</th><th>Value</th></tr></thead>
          <tbody>
            <xsl:for-each select="Metric[position() &lt;= $limit]">
              <tr class="metric">
                <td class="metric-name"><xsl:value-of select="@Name"/></td>
                <td class="metric-label"><xsl:call-template name="label"/></td>
                <td class="metric-type"><xsl:value-of select="@type"/></td>
                <td class="metric-value"><xsl:call-template name="values"/></td>
              </tr>
            </xsl:for-each>
          </tbody>
        </table>
        <xsl:call-template name="more">
          <xsl:with-param name="total" select="count(Metric)"/>
          <xsl:with-param name="what" select="'metrics'"/>
        </xsl:call-template>
      </xsl:when>
      <xsl:otherwise><p class="empty">No metric.</p></xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- ==== Executions ==================================================== -->

  <xsl:template name="executions">
    <xsl:param name="executions"/>
    <section id="executions">
      <h2>Executions</h2>
      <xsl:choose>
        <xsl:when test="$executions">
          <xsl:for-each select="$executions">
            <div class="block execution" id="n-{@Id}">
              <h3>
                <xsl:value-of select="@Name"/>
                <xsl:text> </xsl:text>
                <xsl:call-template name="status-badge">
                  <xsl:with-param name="status" select="string(@status)"/>
                </xsl:call-template>
              </h3>
              <table class="facts">
                <tbody>
                  <tr><th>Name</th><td class="execution-name"><xsl:value-of select="@Name"/></td></tr>
                  <tr><th>Version</th><td class="execution-version"><xsl:value-of select="@version"/></td></tr>
                  <tr><th>Status</th><td class="execution-status status-{@status}"><xsl:value-of select="@status"/></td></tr>
                </tbody>
              </table>
              <h4>Options</h4>
              <xsl:variable name="optionSets" select="key('option-sets-by-execution', generate-id())"/>
              <xsl:choose>
                <xsl:when test="$optionSets">
                  <xsl:apply-templates select="$optionSets"/>
                </xsl:when>
                <xsl:otherwise><p class="empty">No option.</p></xsl:otherwise>
              </xsl:choose>
              <h4>Metrics</h4>
              <xsl:call-template name="metric-table"/>
            </div>
          </xsl:for-each>
        </xsl:when>
        <xsl:otherwise><p class="empty">No execution.</p></xsl:otherwise>
      </xsl:choose>
    </section>
  </xsl:template>

  <xsl:template match="OptionSet">
    <table class="option-set">
      <caption class="option-set-name">
        <xsl:value-of select="@Name"/>
        <xsl:if test="@nls and string(@nls) != string(@Name)">
          <xsl:text> (</xsl:text><xsl:value-of select="@nls"/><xsl:text>)</xsl:text>
        </xsl:if>
      </caption>
      <thead><tr><th>Option</th><th>Label</th><th>Value</th><th>Default</th><th>State</th></tr></thead>
      <tbody>
        <xsl:for-each select="Option[position() &lt;= $limit]">
          <tr>
            <xsl:attribute name="class">
              <xsl:text>option</xsl:text>
              <xsl:if test="@isLocked = 'T'"> locked</xsl:if>
            </xsl:attribute>
            <td class="option-name"><xsl:value-of select="@Name"/></td>
            <td class="option-label"><xsl:call-template name="label"/></td>
            <td class="option-value"><xsl:call-template name="values"/></td>
            <td class="option-default"><xsl:value-of select="@default"/></td>
            <td class="option-state">
              <xsl:if test="@isLocked = 'T'"><span class="tag tag-locked">locked</span></xsl:if>
              <xsl:choose>
                <xsl:when test="@isSet = 'F' or not(@value or value)"><span class="tag">default</span></xsl:when>
                <xsl:when test="@default and string(@value) != string(@default)"><span class="tag tag-changed">changed</span></xsl:when>
              </xsl:choose>
            </td>
          </tr>
        </xsl:for-each>
      </tbody>
    </table>
    <xsl:call-template name="more">
      <xsl:with-param name="total" select="count(Option)"/>
      <xsl:with-param name="what" select="'options'"/>
    </xsl:call-template>
  </xsl:template>

  <!-- ==== Objects ======================================================= -->

  <xsl:template name="objects">
    <section id="objects">
      <h2>Objects</h2>
      <xsl:choose>
        <xsl:when test="number($nObjects) &gt; 0">
          <xsl:call-template name="class-groups">
            <xsl:with-param name="part" select="'section'"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise><p class="empty">No object.</p></xsl:otherwise>
      </xsl:choose>
    </section>
  </xsl:template>

  <xsl:template match="Object | BaseObject | Mapping" mode="row">
    <tr id="n-{@Id}" class="object" data-kind="{@oper}">
      <td class="object-name">
        <xsl:value-of select="@Name"/>
        <xsl:call-template name="flags"/>
      </td>
      <td class="object-type"><xsl:value-of select="@type"/></td>
      <td class="object-oid oid"><xsl:value-of select="@Oid"/></td>
      <xsl:if test="self::Mapping">
        <td class="object-class">
          <xsl:if test="@class"><xsl:call-template name="class-title"/></xsl:if>
        </td>
      </xsl:if>
      <td class="object-operation"><xsl:value-of select="@oper"/></td>
      <td class="object-properties"><xsl:value-of select="normalize-space(@prop)"/></td>
      <td class="object-attributes">
        <xsl:for-each select="Attribute">
          <div class="attribute">
            <span class="attribute-name"><xsl:value-of select="@Name"/></span>
            <xsl:text> = </xsl:text>
            <span class="attribute-value"><xsl:call-template name="values"/></span>
          </div>
        </xsl:for-each>
        <!-- The compact form: attributes as attributes of the element. -->
        <xsl:for-each select="@*[not(contains($objectAttributes, concat('|', name(), '|')))]">
          <div class="attribute">
            <span class="attribute-name"><xsl:value-of select="name()"/></span>
            <xsl:text> = </xsl:text>
            <span class="attribute-value"><xsl:value-of select="."/></span>
          </div>
        </xsl:for-each>
      </td>
      <xsl:choose>
        <xsl:when test="self::Mapping">
          <td class="object-under"><xsl:value-of select="../@Name"/></td>
        </xsl:when>
        <xsl:otherwise>
          <td class="object-links">
            <xsl:if test="@from">
              <div><xsl:text>from </xsl:text><a href="#n-{@from}">#<xsl:value-of select="@from"/></a></div>
            </xsl:if>
            <xsl:if test="@to">
              <div><xsl:text>to </xsl:text><a href="#n-{@to}">#<xsl:value-of select="@to"/></a></div>
            </xsl:if>
          </td>
        </xsl:otherwise>
      </xsl:choose>
    </tr>
  </xsl:template>

  <!-- The status flags set on the node in context, as tags. -->
  <xsl:template name="flags">
    <xsl:if test="@Deleted = 'T'"><xsl:text> </xsl:text><span class="tag tag-flag">deleted</span></xsl:if>
    <xsl:if test="@isLocked = 'T'"><xsl:text> </xsl:text><span class="tag tag-flag">locked</span></xsl:if>
    <xsl:if test="@Inactive = 'T'"><xsl:text> </xsl:text><span class="tag tag-flag">inactive</span></xsl:if>
    <xsl:if test="@Hidden = 'T'"><xsl:text> </xsl:text><span class="tag tag-flag">hidden</span></xsl:if>
    <xsl:if test="@Sensitive = 'T'"><xsl:text> </xsl:text><span class="tag tag-flag">sensitive</span></xsl:if>
    <xsl:if test="@Private = 'T'"><xsl:text> </xsl:text><span class="tag tag-flag">private</span></xsl:if>
  </xsl:template>

  <!-- ==== Mappings ====================================================== -->

  <xsl:template name="mappings">
    <section id="mappings">
      <h2>Mappings</h2>
      <xsl:choose>
        <xsl:when test="number($nMappings) &gt; 0">
          <table class="paged mappings" data-kind="Operation">
            <thead>
              <tr>
                <th>Mapping</th><th>Type</th><th>OID</th><th>Class</th><th>Operation</th>
                <th>Properties</th><th>Attributes</th><th>Under</th>
              </tr>
            </thead>
            <tbody>
              <xsl:apply-templates mode="row" select="(//Mapping)[position() &lt;= $limit]"/>
            </tbody>
          </table>
          <xsl:call-template name="more">
            <xsl:with-param name="total" select="number($nMappings)"/>
            <xsl:with-param name="what" select="'mappings'"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise><p class="empty">No mapping.</p></xsl:otherwise>
      </xsl:choose>
    </section>
  </xsl:template>

  <!-- ==== Data sources ================================================== -->

  <xsl:template name="data-sources">
    <section id="data-sources">
      <h2>Data sources</h2>
      <xsl:choose>
        <xsl:when test="//DataSource">
          <xsl:apply-templates select="//DataSource"/>
        </xsl:when>
        <xsl:otherwise><p class="empty">No data source.</p></xsl:otherwise>
      </xsl:choose>
    </section>
  </xsl:template>

  <xsl:template match="DataSource">
    <div class="block data-source" id="n-{@Id}">
      <h3 class="data-source-name">
        <xsl:value-of select="@Name"/>
        <xsl:if test="string(@type) != ''">
          <xsl:text> (</xsl:text><xsl:value-of select="@type"/><xsl:text>)</xsl:text>
        </xsl:if>
      </h3>
      <xsl:choose>
        <xsl:when test="ClassObject">
          <table class="classes">
            <thead><tr><th>Class</th><th>Type</th><th>Class attributes</th><th>Objects</th></tr></thead>
            <tbody>
              <xsl:for-each select="ClassObject[position() &lt;= $limit]">
                <tr class="class" id="n-{@Id}">
                  <td class="class-name"><xsl:value-of select="@Name"/></td>
                  <td class="class-type"><xsl:value-of select="@type"/></td>
                  <td>
                    <xsl:for-each select="ClassAttr">
                      <div class="class-attribute">
                        <span class="class-attribute-name"><xsl:value-of select="@Name"/></span>
                        <xsl:text> : </xsl:text>
                        <span class="class-attribute-type"><xsl:value-of select="@type"/></span>
                        <xsl:if test="@alias">
                          <xsl:text> (</xsl:text><xsl:value-of select="@alias"/><xsl:text>)</xsl:text>
                        </xsl:if>
                      </div>
                    </xsl:for-each>
                  </td>
                  <td class="count">
                    <xsl:variable name="n">
                      <xsl:call-template name="class-total">
                        <xsl:with-param name="class" select="string(@Id)"/>
                      </xsl:call-template>
                    </xsl:variable>
                    <xsl:choose>
                      <xsl:when test="number($n) &gt; 0">
                        <a href="#class-{@Id}"><xsl:value-of select="format-number($n, '#,##0')"/></a>
                      </xsl:when>
                      <xsl:otherwise>0</xsl:otherwise>
                    </xsl:choose>
                  </td>
                </tr>
              </xsl:for-each>
            </tbody>
          </table>
          <xsl:call-template name="more">
            <xsl:with-param name="total" select="count(ClassObject)"/>
            <xsl:with-param name="what" select="'classes'"/>
          </xsl:call-template>
        </xsl:when>
        <xsl:otherwise><p class="empty">No class.</p></xsl:otherwise>
      </xsl:choose>
    </div>
  </xsl:template>

  <!-- ==== Values and labels ============================================= -->

  <!-- The value(s) of a metric element: its "value" attribute, or one per
       "value" child (multi-valued metrics), separated by commas. -->
  <xsl:template name="values">
    <xsl:choose>
      <xsl:when test="@isSet = 'F'"><span class="empty">not set</span></xsl:when>
      <xsl:when test="@value">
        <xsl:value-of select="@value"/>
        <xsl:if test="@local">
          <xsl:text> (</xsl:text><xsl:value-of select="@local"/><xsl:text>)</xsl:text>
        </xsl:if>
      </xsl:when>
      <xsl:otherwise>
        <xsl:for-each select="value">
          <xsl:if test="position() &gt; 1"><xsl:text>, </xsl:text></xsl:if>
          <xsl:value-of select="@value"/>
          <xsl:if test="@local">
            <xsl:text> (</xsl:text><xsl:value-of select="@local"/><xsl:text>)</xsl:text>
          </xsl:if>
        </xsl:for-each>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- The label of a metric or option: its national-language label, else
       its name in words ("ElapsedSeconds" reads "Elapsed seconds"). -->
  <xsl:template name="label">
    <xsl:choose>
      <xsl:when test="string(@nls) != ''"><xsl:value-of select="@nls"/></xsl:when>
      <xsl:otherwise>
        <xsl:call-template name="words">
          <xsl:with-param name="text" select="string(@Name)"/>
          <xsl:with-param name="first" select="true()"/>
        </xsl:call-template>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- Splits a name in mixed case into words: a capital that follows a small
       letter or a digit starts a new, lower-case word. -->
  <xsl:template name="words">
    <xsl:param name="text"/>
    <xsl:param name="first"/>
    <xsl:param name="previous" select="''"/>
    <xsl:if test="$text != ''">
      <xsl:variable name="c" select="substring($text, 1, 1)"/>
      <xsl:variable name="isUpper" select="contains($upper, $c)"/>
      <xsl:variable name="afterWord" select="$previous != '' and (contains($lower, $previous) or contains('0123456789', $previous))"/>
      <xsl:choose>
        <xsl:when test="$c = '_'"><xsl:text> </xsl:text></xsl:when>
        <xsl:when test="$isUpper and $afterWord">
          <xsl:text> </xsl:text>
          <xsl:value-of select="translate($c, $upper, $lower)"/>
        </xsl:when>
        <xsl:otherwise><xsl:value-of select="$c"/></xsl:otherwise>
      </xsl:choose>
      <xsl:call-template name="words">
        <xsl:with-param name="text" select="substring($text, 2)"/>
        <xsl:with-param name="first" select="false()"/>
        <xsl:with-param name="previous" select="$c"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- ==== Style and script ============================================== -->

  <xsl:template name="style">
    <style type="text/css"><![CDATA[
:root { --ink: #1f2933; --muted: #6b7785; --line: #d9dee5; --head: #eef2f6; --accent: #2b5f8a; }
* { box-sizing: border-box; }
body { font: 14px/1.45 system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
       margin: 0; color: var(--ink); background: #f6f8fa; }
header.top { background: #1f3b57; color: #fff; padding: 14px 28px; display: flex; align-items: center;
             gap: 24px; flex-wrap: wrap; }
header.top h1 { font-size: 20px; margin: 0; font-weight: 600; }
header.top .overall { margin: 0; font-size: 15px; }
section, nav#contents { background: #fff; margin: 16px 28px; padding: 12px 20px 16px; border: 1px solid var(--line);
                        border-radius: 8px; }
h2 { font-size: 17px; margin: 4px 0 12px; color: var(--accent); }
h3 { font-size: 15px; margin: 14px 0 6px; }
h4 { font-size: 13px; margin: 12px 0 4px; color: var(--muted); text-transform: uppercase; letter-spacing: .04em; }
a { color: #1d62a8; text-decoration: none; }
a:hover { text-decoration: underline; }
table { border-collapse: collapse; margin: 4px 0 10px; font-size: 13px; }
th, td { border: 1px solid var(--line); padding: 3px 8px; text-align: left; vertical-align: top; }
thead th { background: var(--head); font-weight: 600; position: sticky; top: 0; }
caption { text-align: left; font-weight: 600; padding: 4px 0; }
tbody tr:nth-child(even) { background: #fafbfc; }
tr:target, tr.target { outline: 2px solid #f0b400; background: #fff8d8 !important; }
.muted { color: var(--muted); }
.empty { color: var(--muted); font-style: italic; }
.oid { font-family: ui-monospace, "SFMono-Regular", Menlo, Consolas, monospace; font-size: 12px; }
.count { text-align: right; font-variant-numeric: tabular-nums; }
.badge { display: inline-block; padding: 1px 10px; border-radius: 10px; font-weight: 600; font-size: 13px;
         border: 1px solid transparent; }
.status-Succeeded { color: #12632b; }
.status-Warning { color: #8a5300; }
.status-Error, .status-Abort { color: #a50e0e; }
.badge.status-Succeeded { background: #dff4e4; border-color: #9fd5ad; }
.badge.status-Succeeded::before { content: "\2714\00a0"; }
.badge.status-Warning { background: #fff0cc; border-color: #f0c96a; }
.badge.status-Warning::before { content: "\26a0\00a0"; }
.badge.status-Error { background: #fde0e0; border-color: #ef9a9a; }
.badge.status-Error::before, .badge.status-Abort::before { content: "\2716\00a0"; }
.badge.status-Abort { background: #a50e0e; color: #fff; }
.badge.status-none { background: #eceff3; color: var(--muted); }
.cards { display: flex; flex-wrap: wrap; gap: 12px; }
.card { border: 1px solid var(--line); border-radius: 8px; padding: 8px 14px; min-width: 220px; background: #fbfcfd; }
.card-kind { font-size: 11px; text-transform: uppercase; letter-spacing: .06em; color: var(--muted); }
.card-name { font-size: 16px; font-weight: 600; margin-bottom: 4px; }
.card-metrics { display: grid; grid-template-columns: auto auto; gap: 0 12px; margin: 8px 0 0; font-size: 13px; }
.card-metrics dt { color: var(--muted); }
.card-metrics dd { margin: 0; font-weight: 600; }
.problems { margin: 12px 0 0; padding: 6px 14px; border-radius: 6px; background: #fdf0f0; border-left: 4px solid #d12a2a; }
.problems h3 { margin: 2px 0 4px; font-size: 13px; color: #a50e0e; }
.problems ul { margin: 0; padding: 0; list-style: none; }
.problems li { margin: 3px 0; }
li.sev-Fatal .sev-tag { background: #7a0010; color: #fff; }
li.sev-Error .sev-tag { background: #d12a2a; color: #fff; }
.panels { display: flex; flex-wrap: wrap; gap: 12px 28px; margin-top: 8px; }
.panel h3 { font-size: 13px; color: var(--muted); margin: 8px 0 4px; }
table.counts th, table.breakdown th { background: none; font-weight: normal; }
table.breakdown td.bar-cell { width: 90px; border-left: none; }
.bar { display: block; height: 10px; min-width: 2px; background: #6f9fcc; border-radius: 2px; }
svg.chart { display: block; }
table.notifications tbody tr.sev-Fatal { background: #fbd5d8; }
table.notifications tbody tr.sev-Error { background: #fdeaea; }
.sev-tag { display: inline-block; min-width: 64px; padding: 0 6px; border-radius: 4px; font-weight: 600;
           font-size: 12px; text-align: center; background: #eceff3; color: #4a5561; }
tr.sev-Fatal .sev-tag { background: #7a0010; color: #fff; }
tr.sev-Error .sev-tag { background: #d12a2a; color: #fff; }
tr.sev-Warning .sev-tag { background: #ffe3a3; color: #6b4100; }
tr.sev-Info .sev-tag { background: #d6e8fb; color: #1d5a96; }
.tag { display: inline-block; padding: 0 6px; margin-right: 4px; border-radius: 4px; font-size: 11px;
       background: #eceff3; color: var(--muted); }
.tag-locked { background: #37474f; color: #fff; }
.tag-changed { background: #e3effa; color: #1d5a96; }
.tag-flag { background: #f3e8ff; color: #5b2a86; margin-left: 4px; }
tr.locked td.option-name { font-weight: 600; }
.more { margin: 2px 0 12px; padding: 6px 10px; background: #fff8e1; border-left: 4px solid #f0b400; }
nav#contents > ol { margin: 0; padding: 0; list-style: none; display: flex; flex-wrap: wrap; gap: 4px 28px; }
nav#contents ol ol { display: inline; list-style: none; padding: 0; margin: 0 0 0 6px; }
nav#contents ol ol li { display: inline; margin-right: 8px; font-size: 13px; }
nav#contents ol ol li::before { content: "\00b7\00a0"; color: var(--muted); }
.block { margin-bottom: 12px; }
.attribute { display: inline-block; margin-right: 12px; }
.controls { display: flex; gap: 8px; align-items: center; flex-wrap: wrap; margin: 6px 0 4px; font-size: 13px; }
.controls input, .controls select, .controls button { font: inherit; padding: 2px 6px; }
.controls .pager-info { color: var(--muted); }
footer.foot { margin: 8px 28px 24px; color: var(--muted); font-size: 12px; }
@media print { .controls { display: none; } tr[hidden] { display: table-row !important; } }
]]></style>
  </xsl:template>

  <!-- Pages every table of class "paged" (100 rows a page) and filters it by
       text and by the value in the rows' data-kind (operation, severity). -->
  <xsl:template name="script">
    <script type="text/javascript"><![CDATA[
(function () {
  "use strict";
  var PAGE = 100;
  var pagers = [];
  function el(tag, attrs, text) {
    var e = document.createElement(tag);
    for (var k in attrs) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function Pager(table) {
    var self = this;
    this.table = table;
    this.rows = Array.prototype.slice.call(table.tBodies[0].rows);
    this.texts = null;
    this.shown = this.rows;
    this.page = 0;
    var bar = el("div", {"class": "controls"});
    this.filter = el("input", {"type": "search", "placeholder": "Filter rows", "aria-label": "Filter rows"});
    bar.appendChild(this.filter);
    var kindName = table.getAttribute("data-kind");
    var kinds = {}, list = [];
    this.rows.forEach(function (r) {
      var k = r.getAttribute("data-kind");
      if (k !== null && !kinds[k]) { kinds[k] = 1; list.push(k); }
    });
    this.kind = null;
    if (kindName && list.length > 1) {
      this.kind = el("select", {"aria-label": kindName});
      this.kind.appendChild(el("option", {"value": ""}, "Every " + kindName.toLowerCase()));
      list.forEach(function (k) { self.kind.appendChild(el("option", {"value": k}, k === "" ? "(none)" : k)); });
      bar.appendChild(this.kind);
      this.kind.addEventListener("change", function () { self.apply(); });
    }
    this.prev = el("button", {"type": "button"}, "\u2039 Previous");
    this.next = el("button", {"type": "button"}, "Next \u203a");
    this.info = el("span", {"class": "pager-info"});
    bar.appendChild(this.prev);
    bar.appendChild(this.info);
    bar.appendChild(this.next);
    table.parentNode.insertBefore(bar, table);
    var timer = 0;
    this.filter.addEventListener("input", function () {
      clearTimeout(timer);
      timer = setTimeout(function () { self.apply(); }, 120);
    });
    this.prev.addEventListener("click", function () { self.show(self.page - 1); });
    this.next.addEventListener("click", function () { self.show(self.page + 1); });
    table.setAttribute("data-paged", "true");
    this.show(0);
  }
  Pager.prototype.apply = function () {
    var q = this.filter.value.trim().toLowerCase();
    // The first choice is every value; the others are the rows' values.
    var k = this.kind && this.kind.selectedIndex > 0 ? this.kind.value : null;
    if (q && !this.texts) this.texts = this.rows.map(function (r) { return r.textContent.toLowerCase(); });
    var texts = this.texts;
    this.shown = this.rows.filter(function (r, i) {
      if (k !== null && r.getAttribute("data-kind") !== k) return false;
      return !q || texts[i].indexOf(q) >= 0;
    });
    this.show(0);
  };
  Pager.prototype.pages = function () { return Math.max(1, Math.ceil(this.shown.length / PAGE)); };
  Pager.prototype.show = function (page) {
    var pages = this.pages();
    this.page = Math.min(Math.max(page, 0), pages - 1);
    var from = this.page * PAGE, to = from + PAGE;
    var visible = new Set(this.shown.slice(from, to));
    this.rows.forEach(function (r) { r.hidden = !visible.has(r); });
    this.prev.disabled = this.page === 0;
    this.next.disabled = this.page >= pages - 1;
    var n = this.shown.length;
    this.info.textContent = "Page " + (this.page + 1) + " of " + pages + " \u00b7 " +
      (n === 0 ? "no row" : "rows " + (from + 1) + "\u2013" + Math.min(to, n) + " of " + n.toLocaleString("en"));
  };
  // Brings a row that a link points at onto the page that holds it.
  Pager.prototype.reveal = function (row) {
    var at = this.shown.indexOf(row);
    if (at < 0) {
      this.filter.value = "";
      if (this.kind) this.kind.selectedIndex = 0;
      this.shown = this.rows;
      at = this.rows.indexOf(row);
    }
    this.show(Math.floor(at / PAGE));
  };
  function follow() {
    var id = decodeURIComponent(location.hash.slice(1));
    if (!id) return;
    var target = document.getElementById(id);
    var old = document.querySelector("tr.target");
    if (old) old.classList.remove("target");
    if (!target || target.tagName !== "TR") return;
    pagers.forEach(function (p) { if (p.table.contains(target)) p.reveal(target); });
    target.classList.add("target");
    target.scrollIntoView({block: "center"});
  }
  function start() {
    Array.prototype.forEach.call(document.querySelectorAll("table.paged"), function (t) {
      if (t.tBodies.length) pagers.push(new Pager(t));
    });
    window.addEventListener("hashchange", follow);
    follow();
  }
  if (document.readyState === "loading") document.addEventListener("DOMContentLoaded", start);
  else start();
})();
]]></script>
  </xsl:template>

</xsl:stylesheet>
